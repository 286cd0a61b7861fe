#pragma once
// Puts runtime files where the binding searches for them: the Wine prefix's
// real Windows and System directories, as a user would install them. Each
// case places what it needs and takes it all away again.

#include <windows.h>

#include <string>

enum class Folder { Windows, System, BesideTest };

enum class Runtime {
    None,
    Standin,                   // answers every entry of the list
    StandinWithoutHints,       // lacks _grHints@8
    StandinWithoutDrawPoint3dfLoad,  // lacks _grDrawPoint@4 and _gu3dfLoad@8
    StandinWithoutOptional,    // lacks every entry beyond the required 124
    RefusingRuntime,           // its DllMain refuses, as a runtime that finds no board
    NotAnImage,                // a file of that name that is no DLL at all
    OurModule,                 // a copy of the library under test
};

std::string folderPath(Folder folder);
// "<folder>\glide2x.dll": where the binding looks, or where our DLL sits beside the test.
std::string libraryPath(Folder folder);

// The built file a runtime kind is copied from; "" for None.
std::string runtimeFile(Runtime runtime);

// False (with the reason in `failure`) when the file could not be copied.
bool placeRuntime(Folder folder, Runtime runtime, std::string* failure);
// Deletes glide2x.dll from the Windows and System directories.
void removePlacedRuntimes();

// What the stand-in's DllMain last wrote into its state variable ("" if unset).
std::string standinState();
void clearStandinState();
