#pragma once
// The thread the game drives Glide from, as our own entries see it. No Glide
// runtime is made for two threads at once, so a window message (which may
// come on another thread: a game that opens on its window's thread and
// swaps from a render thread) reaches the runtime only when it came on that
// thread while none of our entries is under way; otherwise what it would
// have taken waits for that thread's next call.

// Around each of our entries that reaches the runtime: the calling thread
// becomes the game's Glide thread. Waits while a window message has the
// runtime (only at the moment a game moves Glide to another thread).
void enterGameCall();
void leaveGameCall();

struct InGameCall {
    InGameCall() { enterGameCall(); }
    ~InGameCall() { leaveGameCall(); }
    InGameCall(const InGameCall&) = delete;
    InGameCall& operator=(const InGameCall&) = delete;
};

// For a window message: true, with the runtime held until
// releaseRuntimeForMessage, when it came on the game's Glide thread and
// none of our entries is under way; false, holding nothing, otherwise.
bool claimRuntimeForMessage();
void releaseRuntimeForMessage();
