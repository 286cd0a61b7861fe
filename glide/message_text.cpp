/*
 * Appends text and decimal numbers to a caller's buffer through a writer that remembers the length
 * so far; numbers become digits first and then take the same bounded path as text.
 */
#include "message_text.h"

MessageWriter startMessage(char* buffer, int capacity)
{
    buffer[0] = '\0';
    return MessageWriter{buffer, capacity, 0};
}

// The terminating zero always stays inside the buffer.
void appendText(MessageWriter& writer, const char* text)
{
    while (*text != '\0' && writer.length + 1 < writer.capacity) {
        writer.buffer[writer.length++] = *text++;
    }
    writer.buffer[writer.length] = '\0';
}

void appendDecimal(MessageWriter& writer, unsigned long value)
{
    char digits[12];  // 4294967295 and the zero
    int start = sizeof digits - 1;
    digits[start] = '\0';
    // Digits come out lowest first, so they are stored backwards; testing at the end gives 0 its
    // one digit.
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    appendText(writer, digits + start);
}
