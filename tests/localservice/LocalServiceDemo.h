#pragma once

#include <QString>

class LocalService;

// Demo account and demo data of the local service, for running the client against it.
class LocalServiceDemo
{
public:
    struct Account
    {
        QString username = QStringLiteral("demo");
        QString password = QStringLiteral("demo1234");
    };

    // Adds a route for every endpoint the client calls and a small web site.
    static void install(LocalService* service, const Account& account);
    static void install(LocalService* service) { install(service, Account()); }
};
