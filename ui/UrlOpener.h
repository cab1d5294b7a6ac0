#pragma once

#include <QUrl>
#include <functional>

namespace corvane {

// Hands an address to the desktop, which opens it with the user's registered program; the
// outcome is not reported. Tests replace the opener so that nothing starts; an empty opener
// restores the desktop's.
using UrlOpener = std::function<void(const QUrl& url)>;
void OpenUrl(const QUrl& url);
void SetUrlOpener(UrlOpener opener);

}  // namespace corvane
