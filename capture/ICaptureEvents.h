// What a front end that reports may hear of the capture pipeline, beside what a window shows.
#pragma once

#include <cstdint>
#include <string>

// The headless program reports every saved picture; the window needs none of it. Window thread
// (the front end's thread) only.
class ICaptureEvents {
public:
    virtual ~ICaptureEvents() = default;

    // A picture was saved as file number nNumber at strPath (UTF-8), nBytes long. Called before
    // video's next request goes out: a handler that turns video off here sends none.
    virtual void OnImageSaved(std::int32_t nNumber, const std::string& strPath,
                              std::int32_t nBytes) = 0;
};
