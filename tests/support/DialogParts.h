// What the window behaviour is handed beside its host and its port list, for tests that run the
// real behaviour on a real host: a fake port, a store in the test's folder, settings in memory,
// a share that shares nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "support/FakeSerialPort.h"
#include "support/FakeStreamShare.h"
#include "support/MemorySettings.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"
#include "ui/ShareChoice.h"

struct CDialogParts {
    explicit CDialogParts(const std::filesystem::path& pictures)
        : store(pictures),
          recording(recorder, ERecordScope::Video, store),
          controller(std::make_unique<CFakeSerialPort>()),
          rates(settings, std::nullopt),
          folder(settings, store, pictures, std::nullopt),
          record(settings),
          shareChoice(settings) {}

    CMemorySettings settings;
    CFrameStore store;
    CVideoRecorder recorder{CreateRecordFile};
    CRecordingSink recording;
    CCaptureController controller;
    CPortRates rates;
    CPictureFolder folder;
    CRecordChoice record;
    CFakeStreamShare share;
    CShareChoice shareChoice;
};
