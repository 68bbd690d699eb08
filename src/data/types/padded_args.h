// Argument lists of fixed-count built-ins. A built-in receives exactly the
// values the caller passed, but reads its arguments by position; reading one
// the caller left out must see undefined (so its reader reports the right
// error) rather than memory past the list. PaddedArgs lends the caller's list
// when it is long enough, else a copy padded with undefined. The copy
// borrows the values: it takes no counts and releases nothing.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

template <int N>
class PaddedArgs {
public:
    PaddedArgs(int argc, RValue* args)
    {
        if (argc >= N) {
            m_args = args;
            return;
        }
        for (int i = 0; i < N; ++i) {
            if (i < argc) m_padded[i] = args[i];
            else RValue_InitUndefined(&m_padded[i]);
        }
        m_args = m_padded;
    }
    PaddedArgs(const PaddedArgs&) = delete;
    PaddedArgs& operator=(const PaddedArgs&) = delete;

    RValue* get() { return m_args; }
    RValue& operator[](int n) { return m_args[n]; }

private:
    RValue m_padded[N];
    RValue* m_args;
};
