/* Whether the system tells an I/O completion port that WaitCommEvent has finished: the way Qt's
 * serial port on Windows learns that bytes have come in. Windows queues a completion packet for
 * every overlapped call on a handle bound to a port, one that finishes at once included; Wine 8
 * queues none for WaitCommEvent, so Qt never reads the line.
 *
 *   comm_wait_probe.exe \\.\COM5     (a line whose other end is sending)
 *
 * Opens the port as Qt does (overlapped, not shared, 115200 8N1, reads that return at once, the
 * event mask EV_RXCHAR, a zeroed OVERLAPPED), waits for bytes to be waiting, and prints what it
 * saw. Exit status: 0 the packet came, 1 it did not (the line cannot be read through Qt here),
 * 2 the port could not be set up. */
#include <windows.h>

#include <stdio.h>

static int fail(const char* what) {
    printf("set-up failed: %s (error %lu)\n", what, GetLastError());
    return 2;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: comm_wait_probe PORT\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IONBF, 0);
    HANDLE line = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, NULL);
    if (line == INVALID_HANDLE_VALUE)
        return fail("CreateFile");
    DCB settings = {0};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(line, &settings))
        return fail("GetCommState");
    settings.BaudRate = CBR_115200;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    if (!SetCommState(line, &settings))
        return fail("SetCommState");
    COMMTIMEOUTS timeouts = {0};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(line, &timeouts) || !SetCommMask(line, EV_RXCHAR))
        return fail("SetCommTimeouts or SetCommMask");
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 0);
    if (!port || !CreateIoCompletionPort(line, port, 1, 0))
        return fail("CreateIoCompletionPort");

    /* Bytes waiting, so the wait has an event to report at once. */
    for (int tries = 0; tries < 50; ++tries) {
        COMSTAT status;
        DWORD errors;
        if (ClearCommError(line, &errors, &status) && status.cbInQue > 0)
            break;
        Sleep(100);
    }

    OVERLAPPED request = {0};
    DWORD events = 0;
    const ULONGLONG before = GetTickCount64();
    const BOOL atOnce = WaitCommEvent(line, &events, &request);
    const DWORD error = atOnce ? 0 : GetLastError();
    printf("WaitCommEvent: %s after %llu ms, events %#lx (error %lu)\n",
           atOnce ? "finished at once" : "pending", GetTickCount64() - before, events, error);
    if (!atOnce && error != ERROR_IO_PENDING)
        return fail("WaitCommEvent");

    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* finished = NULL;
    const BOOL dequeued = GetQueuedCompletionStatus(port, &bytes, &key, &finished, 3000);
    const int told = finished == &request;
    printf("completion packet for the wait: %s", told ? "yes" : "none within 3 s");
    if (told)
        printf(" (%s, events %#lx)", dequeued ? "success" : "an error", events);
    printf("\n");
    CancelIo(line);
    CloseHandle(line);
    CloseHandle(port);
    return told && dequeued && (events & EV_RXCHAR) ? 0 : 1;
}
