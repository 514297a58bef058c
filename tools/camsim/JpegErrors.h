// libjpeg's errors for camsim's encoder and decoder: its default error handler ends the
// process; this one jumps back to the caller instead, with libjpeg's message.
#pragma once

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

struct JumpingErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char szMessage[JMSG_LENGTH_MAX];
};

// Installed as mgr.error_exit; mgr must be the first member, as libjpeg hands back its address.
inline void JumpOnError(j_common_ptr pInfo) {
    auto* pErrors = reinterpret_cast<JumpingErrorManager*>(pInfo->err);
    (*pInfo->err->format_message)(pInfo, pErrors->szMessage);
    std::longjmp(pErrors->jump, 1);
}
