// Ownership of one COM reference: released when the pointer goes.
#pragma once

#include <unknwn.h>

#include <memory>

struct CComRelease {
    void operator()(IUnknown* pUnknown) const { pUnknown->Release(); }
};

template <class T>
using CComPtr = std::unique_ptr<T, CComRelease>;
