#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO at `path` for as long as it lives, and a guard for a reader that
// should never open it: when the code under test still waits on it after
// `limit`, the guard keeps opening the other end so that each wait ends and
// the test fails (blocked()) instead of hanging until CTest's time-out.
class FifoGuard {
public:
    explicit FifoGuard(QString path, std::chrono::milliseconds limit = std::chrono::seconds(5))
        : m_path(std::move(path)),
          m_made(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0),
          m_watch([this, limit] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, limit, [this] { return m_finished; })) return;
              m_blocked = true;
              // A reader waiting in open() is let go by a writer that opens
              // and closes at once: it then reads an empty file. Again and
              // again, for a reader that opens it more than once.
              do {
                  const int fd =
                      ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) ::close(fd);
              } while (!m_done.wait_for(lock, std::chrono::milliseconds(20),
                                        [this] { return m_finished; }));
          }) {}
    ~FifoGuard() {
        finish();
        QFile::remove(m_path);
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool made() const { return m_made; }
    // Ends the watch; true when the reader had to be let go.
    bool blocked() {
        finish();
        return m_blocked;
    }

private:
    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_watch.joinable()) m_watch.join();
    }

    QString m_path;
    bool m_made;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_blocked = false;
    std::thread m_watch;
};
