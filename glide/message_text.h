#pragma once
// Message texts put together in a fixed buffer, without a C runtime: text
// and decimal numbers appended, cut short rather than overrun.

struct MessageWriter {
    char* buffer;
    int capacity;  // bytes, the terminating zero included
    int length;
};

// Starts an empty text in the buffer.
MessageWriter startMessage(char* buffer, int capacity);
void appendText(MessageWriter& writer, const char* text);
void appendDecimal(MessageWriter& writer, unsigned long value);
