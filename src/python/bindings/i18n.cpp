/*
 * Exposes the translation manager to Python and lets plugins patch its language switch and its
 * lookup. The factory returns the patchable subclass as a shared TranslationManager, so the C++
 * side can use it without knowing about plugins.
 */
#include "core_lib/i18n.hpp"

#include "python/bridge/module.hpp"
#include "python/managers.hpp"

namespace brackwood::python {
namespace {

class PatchableTranslationManager final : public Patchable<TranslationManager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(set_language, 2)
    BRACKWOOD_PATCHABLE_CONST(translate, 2)
};

} // namespace

std::shared_ptr<TranslationManager> make_translation_manager(const fs::path& catalog_dir, const std::string& language)
{
    return std::make_shared<PatchableTranslationManager>(catalog_dir, language);
}

BRACKWOOD_MODULE("core_lib.i18n")
{
    // The supported languages are copied into a vector, so the constant is a snapshot taken while
    // the module is set up.
    module.constant("SUPPORTED_LANGUAGES", std::vector(SUPPORTED_LANGUAGES.begin(), SUPPORTED_LANGUAGES.end()));
    // Incoming values pass through Python's str(), so a number such as 3 is accepted and arrives
    // as the text "3". The way back yields that text, not the original number.
    module.conversion<TextValue>([](py::handle value) { return TextValue(load_text(py::str(value))); },
                                 [](const TextValue& value) { return value.text; });
    module.type<TranslationManager>("TranslationManager")
        .init("(self, catalog_dir, language='en')", construct<TranslationManager, fs::path, std::string>)
        .writable_field("catalog_dir", &TranslationManager::catalog_dir)
        .property("language", &TranslationManager::language)
        .def("set_language(self, language, *, emit=True)", &TranslationManager::set_language)
        .def("translate(self, key, /, **values)", &TranslationManager::translate)
        .signal("language_changed", &TranslationManager::language_changed);
}

} // namespace brackwood::python
