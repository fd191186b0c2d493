#pragma once

class LocalService;

// The demo web site: the pages the client shows after login, for every page it can open, and the
// register and forgotten-password pages of the login window. Their buttons send the client's web
// messages as the service's own pages do.
class LocalServiceDemoSite
{
public:
    static void install(LocalService* service);
};
