#pragma once

#include "app.h"

namespace devserver {

struct DemoAccount {
  std::string email;
  std::string password;
  std::string mobile;
  std::string other_email; // owner of the folder shared with the demo user; same password
};

// Creates the demo account and its drive at the first start; afterwards keeps its credentials current.
DemoAccount prepare_demo_account(App &app);

} // namespace devserver
