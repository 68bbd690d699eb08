#pragma once

#include "runtime/error.h"

namespace brennik::test {

template <typename F>
std::string RaisedMessage(F&& body)
{
    try {
        body();
    } catch (const KVBSLException& e) {
        return e.Message();
    }
    return std::string();
}

}  // namespace brennik::test
