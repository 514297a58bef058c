// Whether a failed write on Linux means the link is gone.
#pragma once

namespace WriteLoss {

// nErrno: the failed write's errno. The codes of a device that vanished (a hang-up, an adapter
// pulled, a descriptor the kernel took back) are the loss; a slow device (EAGAIN, a full buffer
// that outlasted the write's limit: ETIMEDOUT) or an interrupted call is not.
bool IsGone(int nErrno);

}  // namespace WriteLoss
