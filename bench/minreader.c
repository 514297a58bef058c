/* The least a program can do to take video from the camera: the floor the viewer's CPU use is
 * compared with. One thread opens the port raw at 115200 8N1 as the viewer does, asks for an
 * image, cuts images at FF D8 ... FF D9, writes each to a numbered file in a temporary folder
 * and asks again. No window, no decoding, no second thread.
 *
 *   minreader --port PATH --seconds S
 *
 * The measured window runs from the end of the first image to the end of the first image after
 * S seconds, so that it holds whole request cycles, as the viewer's does. It prints "key value"
 * lines: images, image_bytes, seconds, cpu_seconds (user and system, getrusage), cpu_fraction,
 * wakeups_per_second (voluntary context switches) and preemptions_per_second. */
#define _DEFAULT_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum {
    REQUEST = 0x10,
    READ_CHUNK = 4096,
    MAX_IMAGE = 4 * 1024 * 1024,
    STALL_MS = 2000, /* as the viewer: ask again when the line has been quiet this long */
    GIVE_UP_MS = 10000
};

struct Reader {
    int nFd;
    char szFolder[64];
    unsigned char* pImage;
    size_t nLength;
    int bInImage;
    unsigned char nPrevious;
    long nSaved;
};

static void Fail(const char* szCall) {
    fprintf(stderr, "minreader: %s: %s\n", szCall, strerror(errno));
    exit(1);
}

static double Now(void) {
    struct timespec t;
    if (clock_gettime(CLOCK_MONOTONIC, &t) != 0) {
        Fail("clock_gettime");
    }
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static struct rusage Usage(void) {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        Fail("getrusage");
    }
    return usage;
}

static double CpuSeconds(const struct rusage* pUsage) {
    return (double)(pUsage->ru_utime.tv_sec + pUsage->ru_stime.tv_sec) +
           (double)(pUsage->ru_utime.tv_usec + pUsage->ru_stime.tv_usec) * 1e-6;
}

/* The viewer's line settings: raw, 8 data bits, no parity, one stop bit, 115200 baud. */
static int OpenPort(const char* szPath) {
    struct termios t;
    const int nFd = open(szPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) {
        Fail("open");
    }
    if (tcgetattr(nFd, &t) != 0) {
        Fail("tcgetattr");
    }
    cfmakeraw(&t);
    t.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, B115200) != 0 || cfsetospeed(&t, B115200) != 0) {
        Fail("cfsetspeed");
    }
    if (tcsetattr(nFd, TCSANOW, &t) != 0) {
        Fail("tcsetattr");
    }
    if (tcflush(nFd, TCIOFLUSH) != 0) {
        Fail("tcflush");
    }
    return nFd;
}

static void Request(int nFd) {
    const unsigned char nByte = REQUEST;
    ssize_t nWritten;
    do {
        nWritten = write(nFd, &nByte, 1);
    } while (nWritten < 0 && errno == EINTR);
    if (nWritten != 1) {
        Fail("write");
    }
}

static void SaveImage(struct Reader* pReader) {
    char szPath[96];
    size_t nDone = 0;
    int nFile;
    snprintf(szPath, sizeof szPath, "%s/%06ld.jpg", pReader->szFolder, ++pReader->nSaved);
    nFile = open(szPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (nFile < 0) {
        Fail("open image file");
    }
    while (nDone < pReader->nLength) {
        const ssize_t n = write(nFile, pReader->pImage + nDone, pReader->nLength - nDone);
        if (n < 0 && errno != EINTR) {
            Fail("write image file");
        }
        nDone += n > 0 ? (size_t)n : 0;
    }
    if (close(nFile) != 0) {
        Fail("close image file");
    }
}

/* Returns the number of images that ended in these bytes (each saved and followed by a request).
 * An image longer than MAX_IMAGE is dropped and the next FF D8 awaited. */
static int Cut(struct Reader* pReader, const unsigned char* pBytes, size_t nCount) {
    int nEnded = 0;
    size_t i;
    for (i = 0; i < nCount; ++i) {
        const unsigned char nByte = pBytes[i];
        if (!pReader->bInImage && pReader->nPrevious == 0xFF && nByte == 0xD8) {
            pReader->bInImage = 1;
            pReader->pImage[0] = 0xFF;
            pReader->nLength = 1;
        }
        if (pReader->bInImage) {
            if (pReader->nLength == MAX_IMAGE) {
                pReader->bInImage = 0;
            } else {
                pReader->pImage[pReader->nLength++] = nByte;
            }
        }
        if (pReader->bInImage && pReader->nPrevious == 0xFF && nByte == 0xD9) {
            SaveImage(pReader);
            Request(pReader->nFd);
            pReader->bInImage = 0;
            ++nEnded;
        }
        pReader->nPrevious = nByte;
    }
    return nEnded;
}

static void RemoveFolder(const char* szFolder) {
    DIR* pDir = opendir(szFolder);
    struct dirent* pEntry;
    char szPath[384];
    if (pDir == NULL) {
        Fail("opendir");
    }
    while ((pEntry = readdir(pDir)) != NULL) {
        if (pEntry->d_name[0] == '.') {
            continue;
        }
        snprintf(szPath, sizeof szPath, "%s/%s", szFolder, pEntry->d_name);
        if (unlink(szPath) != 0) {
            Fail("unlink");
        }
    }
    closedir(pDir);
    if (rmdir(szFolder) != 0) {
        Fail("rmdir");
    }
}

static void Print(const char* szKey, double dValue) {
    printf("%s %.6g\n", szKey, dValue);
}

int main(int argc, char* argv[]) {
    static unsigned char buffer[READ_CHUNK];
    struct Reader reader;
    const char* szPort = NULL;
    double dSeconds = 0.0;
    double dStart = 0.0;
    double dLastByte;
    long nImages = -1; /* images ended since the window began; -1 before the first */
    long nBytes = 0;
    struct rusage start;
    struct rusage end;
    int i;
    for (i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--port") == 0) {
            szPort = argv[i + 1];
        } else if (strcmp(argv[i], "--seconds") == 0) {
            dSeconds = atof(argv[i + 1]);
        }
    }
    if (szPort == NULL || dSeconds <= 0.0 || i != argc) {
        fprintf(stderr, "usage: minreader --port PATH --seconds S\n");
        return 2;
    }
    memset(&reader, 0, sizeof reader);
    strcpy(reader.szFolder, "/tmp/minreader.XXXXXX");
    if (mkdtemp(reader.szFolder) == NULL) {
        Fail("mkdtemp");
    }
    reader.pImage = malloc(MAX_IMAGE);
    if (reader.pImage == NULL) {
        Fail("malloc");
    }
    reader.nFd = OpenPort(szPort);
    Request(reader.nFd);
    dLastByte = Now();
    memset(&start, 0, sizeof start);
    for (;;) {
        struct pollfd port = {reader.nFd, POLLIN, 0};
        ssize_t nRead;
        int nEnded;
        const int nReady = poll(&port, 1, STALL_MS);
        if (nReady < 0 && errno != EINTR) {
            Fail("poll");
        }
        if (nReady == 0) {
            if (Now() - dLastByte >= GIVE_UP_MS * 1e-3) {
                fprintf(stderr, "minreader: no byte for %d s\n", GIVE_UP_MS / 1000);
                return 1;
            }
            Request(reader.nFd);
            continue;
        }
        if (port.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            fprintf(stderr, "minreader: the port went away\n");
            return 1;
        }
        nRead = read(reader.nFd, buffer, sizeof buffer);
        if (nRead < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (nRead <= 0) {
            Fail("read");
        }
        dLastByte = Now();
        nEnded = Cut(&reader, buffer, (size_t)nRead);
        if (nEnded == 0) {
            continue;
        }
        if (nImages < 0) {
            start = Usage();
            dStart = Now();
            nImages = 0;
            continue;
        }
        nImages += nEnded;
        nBytes += (long)reader.nLength;
        if (Now() - dStart >= dSeconds) {
            break;
        }
    }
    end = Usage();
    {
        const double dElapsed = Now() - dStart;
        const double dCpu = CpuSeconds(&end) - CpuSeconds(&start);
        Print("images", (double)nImages);
        Print("image_bytes", (double)nBytes / (double)nImages);
        Print("seconds", dElapsed);
        Print("cpu_seconds", dCpu);
        Print("cpu_fraction", dCpu / dElapsed);
        Print("wakeups_per_second", (double)(end.ru_nvcsw - start.ru_nvcsw) / dElapsed);
        Print("preemptions_per_second", (double)(end.ru_nivcsw - start.ru_nivcsw) / dElapsed);
    }
    if (close(reader.nFd) != 0) {
        Fail("close");
    }
    free(reader.pImage);
    RemoveFolder(reader.szFolder);
    return 0;
}
