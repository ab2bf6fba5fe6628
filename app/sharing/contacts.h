#pragma once
// The platform's address book, as the sharing screen asks it for suggestions.
#include <QStringList>
#include <optional>

class Contacts
{
public:
    virtual ~Contacts() = default;
    /// Every e-mail address of every contact, in order; none when the user refused
    /// access or the platform has no address book.
    virtual std::optional<QStringList> emailAddresses() = 0;
};

/// The desktop has no address book the app may read: no suggestions.
class NoContacts : public Contacts
{
public:
    std::optional<QStringList> emailAddresses() override { return std::nullopt; }
};
