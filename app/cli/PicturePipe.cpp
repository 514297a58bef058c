/*
 * Writes each picture and flushes it; a failure of either answers Hold with the cause.
 */
#include "app/cli/PicturePipe.h"

#include <cerrno>
#include <cstring>
#include <string>

SinkReply CPicturePipe::Take(CompletedPicture& picture) {
    const std::vector<std::uint8_t>& bytes = *picture.pBytes;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_pOut) != bytes.size() ||
        std::fflush(m_pOut) != 0) {
        // A short write may leave errno at zero; EIO then stands in.
        const int nError = errno != 0 ? errno : EIO;
        return {Outcome::Failed(std::string("standard output: ") + std::strerror(nError), nError),
                EVideoAsk::Hold};
    }
    return {};
}
