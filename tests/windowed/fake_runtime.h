#pragma once

// Fills the windowed output's runtime slots of the driver table with the
// fakes and leaves every other slot empty.
void installFakeRuntime();
