/*
 * Keeps the replaceable opener in a function-local static, constructed on first use, and tests it
 * on every call.
 */
#include "ui/UrlOpener.h"

#include <QDesktopServices>

namespace corvane {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

void OpenUrl(const QUrl& url) {
  if (Opener())
    Opener()(url);
  else
    QDesktopServices::openUrl(url);
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = std::move(opener);
}

}  // namespace corvane
