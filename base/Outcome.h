// Whether a call that can be refused worked, and if not, why. The cause travels with the answer;
// nothing is left on the side to be asked for later. Outcome answers a call that gives nothing
// back; OutcomeOf<T> one that gives a T when it works.
#pragma once

#include <optional>
#include <string>
#include <utility>

struct [[nodiscard]] Outcome {
    bool bOk = true;
    // What the user reads: the device and the cause in plain words, with what to do for the
    // usual causes ("/dev/ttyUSB0: in use by minicom (pid 4242)"). Empty when it worked.
    std::string strLine;
    // The system's code (errno on Linux, GetLastError on Windows); 0 when the cause is not the
    // system's, as for a port number that names no port.
    int nSystemCode = 0;

    explicit operator bool() const { return bOk; }

    // Several things can fail in one event (a picture, then its recording): the user reads each,
    // the first first, whose code stays. Nothing when more worked.
    void Also(Outcome more) {
        if (more) {
            return;
        }
        if (bOk) {
            *this = std::move(more);
        } else {
            strLine += "\n" + more.strLine;
        }
    }

    static Outcome Ok() { return {}; }
    static Outcome Failed(std::string strLine, int nSystemCode = 0) {
        return {false, std::move(strLine), nSystemCode};
    }
};

// The value, or the failure that took its place.
template <typename T>
class [[nodiscard]] OutcomeOf {
public:
    OutcomeOf(T value) : m_value(std::move(value)) {}  // NOLINT: a value is a success
    // From a failed Outcome: OutcomeOf<T>(Outcome::Failed("...")).
    OutcomeOf(Outcome failure) : m_failure(std::move(failure)) {}  // NOLINT: so is a failure

    explicit operator bool() const { return m_value.has_value(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

    // Ok when there is a value.
    const Outcome& Failure() const { return m_failure; }
    // The line the user reads; empty when there is a value.
    const std::string& Line() const { return m_failure.strLine; }

private:
    std::optional<T> m_value;
    Outcome m_failure;
};
