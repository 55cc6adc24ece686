// SPDX-License-Identifier: MIT
#include "text/translate.h"

#include "text/catalog_location.h"

namespace lptio {

const MessageCatalog& userCatalog() {
#ifdef _WIN32
    constexpr Layout layout = Layout::Windows;
#else
    constexpr Layout layout = Layout::Posix;
#endif
    static const MessageCatalog catalog = [] {
        const std::string module = thisModuleFile();
        if (module.empty()) {
            return MessageCatalog();
        }
        return MessageCatalog(
            MoFile::read(catalogFile(installPrefix(module, layout), userLanguage())));
    }();
    return catalog;
}

} // namespace lptio
