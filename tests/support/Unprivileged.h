#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

// Permission bits do not bind root, and the tests may run as root. What a
// check about permissions does runs here as a user they bind: as root in a
// forked child that has become the unprivileged user below for good, as
// anyone else in this process.
//
// The child keeps one privilege: it may search and read any folder and
// file, so that it reaches its folder below a build tree that user could
// not enter (Qt makes paths absolute when it replaces a file). Whether a
// file or folder may be written is decided by its permission bits alone.
namespace unprivileged {

constexpr unsigned kUser = 65534;   // "nobody"

// Runs `body` as a user bound by permission bits and returns what it
// returned. Nothing when the child could not give up root, failed, or did
// not finish within `timeoutMs` (then it is killed). The body runs without
// the test framework of this process: it reports through what it returns.
std::optional<QByteArray> Run(const std::function<QByteArray()>& body, int timeoutMs = 120000);

// Makes the user Run runs as the owner of `path` (of the link itself for a
// symbolic link), as a user owns their own folder and files. Nothing to do
// when not root: that user already owns what it creates.
bool HandOver(const QString& path);

} // namespace unprivileged
