#pragma once
// Points one import of a loaded module at a function of the test's own, so
// a test sees every call the module makes to it, with the real handles.

#include <windows.h>

// Gives back the address the import held (the real function), or null when
// the module does not import `function` from `library`.
void* redirectImport(HMODULE module, const char* library, const char* function, void* replacement);

// One import pointed at the test's function while this lives, and given its
// real function back when it goes.
class ImportRedirection {
public:
    ImportRedirection(HMODULE module, const char* library, const char* function, void* replacement)
        : module_(module), library_(library), function_(function),
          real_(redirectImport(module, library, function, replacement))
    {
    }
    ~ImportRedirection()
    {
        if (real_ != nullptr) {
            redirectImport(module_, library_, function_, real_);
        }
    }
    ImportRedirection(const ImportRedirection&) = delete;
    ImportRedirection& operator=(const ImportRedirection&) = delete;
    // The function the import held; null when the module does not import it.
    template <typename Call>
    Call real() const
    {
        return reinterpret_cast<Call>(real_);
    }

private:
    HMODULE module_;
    const char* library_;
    const char* function_;
    void* real_;
};
