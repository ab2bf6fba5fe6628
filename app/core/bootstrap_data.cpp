/*
 * Turns the backend's bootstrap JSON into typed values, and menus and locales back into JSON.
 * Parsing starts at BootstrapDataResponse, which finds the payload in its envelope and passes it
 * to BoostrapData, where themes, menus and locales go on to their own fromJson. A section that is
 * absent or null keeps its default, while one of the wrong shape throws. Nothing here catches, so
 * one malformed menu or locale rejects the whole answer.
 */
#include "core/bootstrap_data.h"
#include "core/json_fields.h"

#include <QRegularExpression>
#include <stdexcept>

using namespace jsonfield;

bool isPlainLanguageCode(const QString &code)
{
    // The first character must be a letter or digit: "pt_BR" matches, while an empty text, "-en"
    // and "../fa" do not. Being static, the pattern is built once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,19}$"));
    return plain.match(code).hasMatch();
}

MenuItem MenuItem::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("bootstrap: menu item is not an object");
    MenuItem m;
    m.type = textOrThrow(j, "type");
    m.condition = textOrThrow(j, "condition");
    m.label = textOrThrow(j, "label");
    m.action = textOrThrow(j, "action");
    // Unlike the four fields above, id is taken without a check that it is text.
    if (auto it = j.find("id"); it != j.end())
        m.id = *it;
    return m;
}

Json MenuItem::toJson() const
{
    Json j = Json::object();
    j["type"] = textOrNull(type);
    j["condition"] = textOrNull(condition);
    j["label"] = textOrNull(label);
    j["action"] = textOrNull(action);
    j["id"] = id;
    return j;
}

DynamicMenu DynamicMenu::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("bootstrap: menu is not an object");
    DynamicMenu m;
    m.name = textOrThrow(j, "name");
    if (auto it = j.find("items"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw typeError("items");
        // A null "items" means an empty menu, but a null entry inside the list throws in
        // MenuItem::fromJson.
        for (const auto &item : *it)
            m.items.append(MenuItem::fromJson(item));
    }
    return m;
}

Json DynamicMenu::toJson() const
{
    Json j = Json::object();
    j["position"] = "aboutSection";
    Json arr = Json::array();
    for (const auto &i : items)
        arr.push_back(i.toJson());
    j["items"] = arr;
    j["name"] = textOrNull(name);
    return j;
}

BackendLocale BackendLocale::fromJson(const Json &j, const std::optional<Json> &lines)
{
    if (!j.is_object())
        throw std::runtime_error("locale is not an object");
    BackendLocale l;
    l.id = intOrThrow(j, "id");
    l.name = requiredText(j, "name");
    if (auto t = textOrThrow(j, "created_at"))
        l.createdAt = parseIsoDateTime(*t);
    if (auto t = textOrThrow(j, "updated_at"))
        l.updatedAt = parseIsoDateTime(*t);
    l.language = requiredText(j, "language");
    // Lines passed by the caller replace those inside the object, even when the passed value is
    // JSON null: the locale then ends up without lines and j's own are not consulted.
    const Json *src = nullptr;
    if (lines)
        src = &*lines;
    else if (auto it = j.find("lines"); it != j.end())
        src = &*it;
    if (src && !src->is_null()) {
        if (!src->is_object())
            throw typeError("lines");
        // Entries that are not text are skipped instead of failing the locale:
        // {"Save":"Speichern","Max":5} keeps only "Save".
        for (auto it = src->begin(); it != src->end(); ++it) {
            if (!it.value().is_string())
                continue; // null keys or values are dropped
            l.lines.emplace_back(toQt(it.key()), toQt(it.value().get<std::string>()));
        }
    }
    return l;
}

Json BackendLocale::toJson() const
{
    Json j = Json::object();
    j["id"] = id ? Json(*id) : Json(nullptr);
    j["name"] = toStd(name);
    j["created_at"] = createdAt ? Json(toStd(toIsoDateTime(*createdAt))) : Json(nullptr);
    j["updated_at"] = updatedAt ? Json(toStd(toIsoDateTime(*updatedAt))) : Json(nullptr);
    j["language"] = toStd(language);
    Json l = Json::object();
    // Assigned by key, so if the list holds a key twice, the later text is the one written.
    for (const auto &[k, v] : lines)
        l[toStd(k)] = toStd(v);
    j["lines"] = l;
    return j;
}

BackendLocale BackendLocale::fromRawJson(const QByteArray &text)
{
    // No separate lines are passed, so they come from the text's own "lines" object, which is
    // where toRawJson puts them.
    return fromJson(parseJson(text));
}

QByteArray BackendLocale::toRawJson() const
{
    return dumpJson(toJson());
}

BackendThemeConfig BackendThemeConfig::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("bootstrap: theme is not an object");
    BackendThemeConfig t;
    t.id = intOrThrow(j, "id");
    t.name = textOrThrow(j, "name");
    t.isDark = boolOrThrow(j, "is_dark");
    t.defaultLight = boolOrThrow(j, "default_light");
    t.defaultDark = boolOrThrow(j, "default_dark");
    t.userId = intOrThrow(j, "user_id");
    if (auto it = j.find("colors"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            throw typeError("colors");
        t.colors = *it;
    }
    // Kept as the received text, where BackendLocale parses its dates, so the date format is not
    // examined here.
    t.createdAt = textOrThrow(j, "created_at");
    t.updatedAt = textOrThrow(j, "updated_at");
    return t;
}

BootstrapDataThemes BootstrapDataThemes::fromJson(const Json &j)
{
    if (!j.is_object())
        throw typeError("themes");
    BootstrapDataThemes t;
    if (auto it = j.find("dark"); it != j.end() && !it->is_null())
        t.dark = BackendThemeConfig::fromJson(*it);
    if (auto it = j.find("light"); it != j.end() && !it->is_null())
        t.light = BackendThemeConfig::fromJson(*it);
    t.selected = textOrThrow(j, "selected");
    return t;
}

BoostrapData BoostrapData::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("bootstrap data is not an object");
    BoostrapData d;
    if (auto it = j.find("themes"); it != j.end() && !it->is_null())
        d.themes = BootstrapDataThemes::fromJson(*it);
    if (auto it = j.find("user"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            throw typeError("user");
        // Only the outer shape is checked; the fields inside stay raw JSON for whoever reads them.
        // The same goes for settings below.
        d.user = *it;
    }
    if (auto it = j.find("menus"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw typeError("menus");
        for (const auto &m : *it)
            d.menus.append(DynamicMenu::fromJson(m));
    }
    if (auto it = j.find("locales"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw typeError("locales");
        for (const auto &l : *it)
            d.locales.append(BackendLocale::fromJson(l));
    }
    if (auto it = j.find("settings"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            throw typeError("settings");
        d.settings = *it;
    }
    return d;
}

BootstrapDataResponse BootstrapDataResponse::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("bootstrap envelope is not an object");
    BootstrapDataResponse r;
    if (auto s = textOrThrow(j, "status"))
        r.status = *s;
    r.message = textOrThrow(j, "message");
    // Without a wrapper key the envelope itself is the payload, so {"status":"success","menus":[]}
    // works. The two named wrappers count only when they are objects:
    // {"bootstrapData":null,"data":{"menus":[]}} falls through to "data". That last key is taken
    // whatever its type, so a null "data" makes BoostrapData::fromJson throw.
    const Json *data = &j;
    if (auto it = j.find("bootstrapData"); it != j.end() && it->is_object())
        data = &*it;
    // "boostrapData" (without the first t) is a spelling some backends send.
    else if (auto it2 = j.find("boostrapData"); it2 != j.end() && it2->is_object())
        data = &*it2;
    else if (auto it3 = j.find("data"); it3 != j.end())
        data = &*it3;
    r.data = BoostrapData::fromJson(*data);
    return r;
}
