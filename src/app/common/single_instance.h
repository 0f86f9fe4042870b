#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/program_dir_lock.h"

namespace veltor::app {

// One window per program folder. The folder's lock is the instance marker; the first instance
// also listens on a local socket of its own (a plain Unix stream socket watched by the event
// loop), through which a second one asks it to come forward and hands it its list file before
// it ends.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Role { kFirst, kSecond, kError };

  explicit SingleInstance(std::filesystem::path programDir, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the marker. kSecond: another window holds the folder (a console command that holds it
  // for a moment is waited for). kError: Error() says why.
  Role Claim();
  const QString& Error() const { return error_; }
  // The first instance listens; `onMessage` gets each request (an empty path: only come
  // forward). A connection carries one request of at most kMaxRequestBytes, within
  // idleTimeoutMs; one that sends more, or stays silent that long, is dropped and `onRefused`
  // says so (the socket is the user's own, but any of the user's programs may write to it).
  void Listen(std::function<void(const QString& listFile)> onMessage,
              std::function<void(const QString& line)> onRefused = {});
  static constexpr qint64 kMaxRequestBytes = 8192;  // "open " and a path of 4 KiB in base64
  int idleTimeoutMs = 3000;
  // The second instance's request to the first; answers whether it was delivered.
  bool Notify(const QString& listFile, int timeoutMs = 2000);
  // ReleaseInstanceMarker.
  void Release();

  // The socket's name for a program folder (in the user's runtime folder when there is one).
  static QString SocketName(const std::filesystem::path& programDir);

 private:
  class Connection;
  void AcceptConnections();

  std::filesystem::path programDir_;
  platform::ProgramDirLock lock_;
  int listenFd_ = -1;
  QObject* listening_ = nullptr;  // the listener's notifier and the open connections
  std::string socketPath_;        // the file this instance listens on, removed at Release
  std::function<void(const QString& listFile)> onMessage_;
  std::function<void(const QString& line)> onRefused_;
  QString error_;
};

}  // namespace veltor::app
