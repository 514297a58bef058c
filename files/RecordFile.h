// Creating the file a recording is written into, the way each platform can do it atomically.
#pragma once

#include <memory>
#include <string>

#include "base/Outcome.h"
#include "files/IRecordFile.h"

// Creates strName (UTF-8) only if no file or folder of that name exists, so a recording is never
// written over a file that is there, and hands it over in *ppFile. A failure leaves *ppFile
// empty; its system code is an errno value on both systems, EEXIST when the name is taken. Any
// thread.
Outcome CreateRecordFile(const std::string& strName, std::unique_ptr<IRecordFile>* ppFile);
