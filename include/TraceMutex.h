#pragma once

// The trace object's lock, used only inside the library: a recursive lock
// over one unnamed operating-system mutex, excluding the threads of this
// process. Misuse is reported by result code, never by failure:
//    0  success
//   -1  Create on a wrapper whose mutex already exists
//   -2  Lock or Unlock on a wrapper without a mutex
//   -3  the operating system could not create the mutex
class CTraceMutex
{
public:
    CTraceMutex();
    ~CTraceMutex();

    CTraceMutex(const CTraceMutex&) = delete;
    CTraceMutex& operator=(const CTraceMutex&) = delete;

    int Create();
    int Lock();
    int Unlock();

private:
    friend struct CTraceMutexTestAccess;

    void* _handle;  // the platform's mutex; valid only while _created
    bool _created;
};
