#pragma once
// Signs the demo user in against the local backend with the app's own client.
#include "core/app_http_client.h"
#include "support/test_server.h"

#include "support/await.h"
#include <QCoroTask>

namespace testsupport {

inline QCoro::Task<> signInTask(AppHttpClient *client)
{
    Json body = Json::object();
    body["email"] = TestServer::demoEmail;
    body["password"] = TestServer::demoPassword;
    body["token_name"] = "tests";
    const Json res = co_await client->post(QString::fromLatin1("auth/login"), body);
    const Json &user = res.at("bootstrapData").at("user");
    client->setAccessToken(QString::fromStdString(user.at("access_token").get<std::string>()));
}

/// A client pointed at the server and signed in as the demo user.
inline void signIn(AppHttpClient *client)
{
    awaitTask(signInTask(client));
}

} // namespace testsupport
