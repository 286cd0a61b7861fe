#pragma once
// Which threads are inside the stand-in: a board's runtime is made for one
// thread at a time, so tests count the calls that came while another thread
// was inside, and can hold a thread inside one entry at a chosen moment.

// Around every entry's answer.
void enterStandin(int index);
void leaveStandin();
