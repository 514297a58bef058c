#!/usr/bin/python3
# A folder whose every lookup takes seconds and finds nothing: a FUSE file system mounted over
# FOLDER until the process is ended. It holds up whatever looks a file up there, as a slow
# network or a device that takes seconds to answer would.
# Usage: slow-folder.py FOLDER SECONDS
import errno
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowFolder(Operations):
    def __init__(self, delay):
        self.delay = delay

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        time.sleep(self.delay)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", ".."]


FUSE(SlowFolder(float(sys.argv[2])), sys.argv[1], foreground=True, nothreads=False)
