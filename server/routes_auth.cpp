// Sign-in, one-time codes, registration, password reset and the device token.
#include "crypto.h"
#include "store.h"

namespace devserver {

namespace {

// Kept in seconds because the client gets it as it is in expires_in; the database stores
// milliseconds, so 300 becomes 300000 there.
constexpr int64_t kCodeLifetimeSeconds = 300;
// Wrong answers allowed for one code: after the fifth the stored count is 5, and even the right
// code is then refused.
constexpr int kMaxCodeAttempts = 5;

// Counts code points by skipping UTF-8 continuation bytes (binary 10xxxxxx): "علی" is 6 bytes but
// counts as 3.
size_t utf8_length(const std::string &s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The number is part of the hash, so the same code sent to two phones is stored differently.
// Sending and checking must both pass the normalized number, or the hashes won't match.
std::string code_hash(const std::string &phone, const std::string &code) { return sha256_hex(phone + ":" + code); }

// The purpose only words the log line and isn't stored with the code. The database gets just the
// hash, so the log is where the code can be read.
json send_code(App &app, const std::string &phone, const char *purpose) {
  const std::string code = app.opt.otp_code.value_or(random_digits(6));
  // The attempt count starts at 0 again with each new code.
  app.db.exec("INSERT OR REPLACE INTO one_time_codes (phone, code_hash, expires_at, attempts) VALUES (?,?,?,0)",
              {phone, code_hash(phone, code), now_ms() + kCodeLifetimeSeconds * 1000});
  app.log("[otp] " + std::string(purpose) + " code for " + phone + ": " + code);
  return {{"otp_sent", true},
          {"phone", phone},
          {"message", "کد تایید به شماره " + phone + " ارسال شد."},
          {"expires_in", kCodeLifetimeSeconds},
          {"resend_after", 30},
          {"code_length", static_cast<int64_t>(code.size())}};
}

// The common successful end of login, code check and registration. The user must already exist,
// because the lookup's result is dereferenced without a test.
json signed_in(App &app, int64_t user_id, const std::string &token_name) {
  const auto token = issue_token(app.db, user_id, token_name.empty() ? "device" : token_name);
  const auto user = find_user(app.db, user_id);
  return {{"status", "success"}, {"bootstrapData", {{"user", user_json(*user, token)}}}};
}

// A one-time token mailed to the user (e-mail confirmation, password reset); printed here instead.
std::string new_user_code(App &app, int64_t user_id, const std::string &purpose) {
  const auto token = random_hex(24);
  // Only the hash is stored, so the returned token is the one readable copy and the caller has to
  // put it in the link. It expires after 24 hours, stored as 86400000 ms from now.
  app.db.exec("INSERT INTO user_codes (code_hash, user_id, purpose, expires_at) VALUES (?,?,?,?)",
              {sha256_hex(token), user_id, purpose, now_ms() + 24 * 3600 * 1000});
  return token;
}

// The "email" field carries either an address or a mobile number; whatever normalize_mobile
// accepts is treated as a phone. With send_otp set, the request ends after sending a code and no
// password is looked at.
json login(App &app, Ctx &c) {
  const auto email = trim(c.text("email"));
  if (json_truthy(c.field("send_otp"))) {
    const auto phone = normalize_mobile(email);
    if (!phone) throw HttpError(422, "شماره موبایل وارد شده معتبر نیست.", {{"email", {"شماره موبایل وارد شده معتبر نیست."}}});
    return send_code(app, *phone, "login");
  }
  Validator v;
  if (email.empty()) v.add("email", "وارد کردن ایمیل یا شماره موبایل الزامی است.");
  if (c.text("password").empty()) v.add("password", "وارد کردن رمز عبور الزامی است.");
  v.check();
  const auto phone = normalize_mobile(email);
  // Guesses are slowed per address and per account (known or not, so that the answer tells nothing).
  const auto account = "login:" + (phone ? *phone : to_lower(email));
  // Asked before the lookup and the password check, so a caller who has to wait causes neither.
  // The key holds the normalized number or the lowercased address, so different spellings share
  // one count.
  if (const auto wait = app.throttles.wait_seconds(c.req.remote_addr, account)) too_many_attempts(wait);
  const auto user = phone ? find_user_by_phone(app.db, *phone) : find_user_by_email(app.db, email);
  // The order matters: the user must exist before its columns are read, and the hash must be
  // present before it is verified. An unknown user, an account without a password and a wrong
  // password all get the same answer.
  if (!user || user->null("password_hash") || !verify_password(c.text("password"), user->s("password_hash"))) {
    app.throttles.failed(c.req.remote_addr, account);
    throw HttpError(422, "ایمیل، شماره موبایل یا رمز عبور اشتباه است.",
                    {{"email", {"ایمیل، شماره موبایل یا رمز عبور اشتباه است."}}});
  }
  app.throttles.succeeded(c.req.remote_addr, account);
  // Comes after the password check, so only someone who knows the password learns that the address
  // is unconfirmed. Signing in by phone number isn't held up by it.
  if (app.opt.require_email_verification && !phone && user->null("email_verified_at"))
    throw HttpError(422, "ابتدا ایمیل خود را تایید کنید.", {{"email", {"ابتدا ایمیل خود را تایید کنید."}}});
  return signed_in(app, user->i("id"), c.text("token_name"));
}

// Signs in an existing user, or creates an account for an unknown number. The latter may take two
// requests with the same code: the first is answered with needs_name, the second brings the name.
json verify_code(App &app, Ctx &c) {
  Validator v;
  const auto phone = normalize_mobile(c.text("phone"));
  if (!phone) v.add("phone", "شماره موبایل وارد شده معتبر نیست.");
  const auto code = trim(c.text("otp"));
  if (code.empty()) v.add("otp", "کد تایید را وارد کنید.");
  // Both fields are examined before this point so that one reply can report both. The lines below
  // dereference phone, so they depend on check() not returning once an error was added.
  v.check();
  const auto account = "code:" + *phone;
  if (const auto wait = app.throttles.wait_seconds(c.req.remote_addr, account)) too_many_attempts(wait);
  const auto row = app.db.one("SELECT * FROM one_time_codes WHERE phone = ?", {*phone});
  if (!row || row->i("expires_at") < now_ms() || row->i("attempts") >= kMaxCodeAttempts)
    throw HttpError(422, "کد تایید منقضی شده است. دوباره درخواست دهید.",
                    {{"otp", {"کد تایید منقضی شده است. دوباره درخواست دهید."}}});
  // A wrong code is counted twice: in the throttle for this address and number, and in the code's
  // own row, whose count ends with that code. The constant-time comparison keeps the response time
  // from showing how much of the hash matched.
  if (!equal_constant_time(row->s("code_hash"), code_hash(*phone, code))) {
    app.throttles.failed(c.req.remote_addr, account);
    app.db.exec("UPDATE one_time_codes SET attempts = attempts + 1 WHERE phone = ?", {*phone});
    throw HttpError(422, "کد تایید نادرست است.", {{"otp", {"کد تایید نادرست است."}}});
  }
  app.throttles.succeeded(c.req.remote_addr, account);
  auto user = find_user_by_phone(app.db, *phone);
  int64_t user_id;
  if (user) {
    user_id = user->i("id");
    // COALESCE keeps the time of the first verification; later sign-ins by code only move
    // updated_at.
    app.db.exec("UPDATE users SET phone_verified_at = COALESCE(phone_verified_at, ?), updated_at = ? WHERE id = ?",
                {iso_now(), iso_now(), user_id});
  } else {
    // A number without an account: the code stays valid until the new user gives a name.
    const auto name = trim(c.text("name"));
    if (name.empty()) return {{"needs_name", true}, {"phone", *phone}, {"message", "لطفا نام خود را وارد کنید."}};
    // At least four characters are needed, spaces inside the name included, so "علی" with 3 is
    // refused. The code isn't used up by this refusal either.
    if (utf8_length(name) <= 3) throw HttpError(422, "لطفا نام خود را وارد کنید.", {{"name", {"لطفا نام خود را وارد کنید."}}});
    NewUser nu;
    nu.phone = *phone;
    const auto space = name.find(' ');
    // Splits at the first space: "Sara Amini Rad" gives "Sara" and "Amini Rad". Without a space,
    // find returns npos and substr takes the whole name.
    nu.first_name = name.substr(0, space);
    nu.last_name = space == std::string::npos ? "" : trim(name.substr(space + 1));
    nu.phone_verified = true;
    user_id = create_user(app.db, nu);
    app.log("[auth] new account for " + *phone);
  }
  // The code is spent only once there is a user to sign in, so a failure while creating the
  // account leaves it usable. From here on it can't be used again.
  app.db.exec("DELETE FROM one_time_codes WHERE phone = ?", {*phone});
  return signed_in(app, user_id, c.text("token_name"));
}

json register_account(App &app, Ctx &c) {
  Validator v;
  const auto email = trim(c.text("email"));
  const auto phone_text = trim(c.text("phone"));
  const auto phone = normalize_mobile(phone_text);
  const auto password = c.text("password");
  std::optional<Row> invited;
  if (email.empty()) {
    v.add("email", "وارد کردن ایمیل الزامی است.");
  } else if (!is_email(email)) {
    v.add("email", "ایمیل وارد شده معتبر نیست.");
  } else if (const auto existing = find_user_by_email(app.db, email)) {
    // An invited row doesn't count as taken: it is remembered here and filled in below instead of
    // creating a second user with the same address.
    if (existing->i("invited") == 0) v.add("email", "این ایمیل قبلا ثبت شده است.");
    else invited = existing;
  }
  if (phone_text.empty()) v.add("phone", "وارد کردن شماره موبایل الزامی است.");
  else if (!phone) v.add("phone", "شماره موبایل وارد شده معتبر نیست.");
  else if (find_user_by_phone(app.db, *phone)) v.add("phone", "این شماره موبایل قبلا ثبت شده است.");
  if (password.size() < 8) v.add("password", "رمز عبور باید حداقل ۸ کاراکتر باشد.");
  if (c.text("password_confirmation") != password) v.add("password_confirmation", "تکرار رمز عبور با رمز عبور یکسان نیست.");
  // Problems with all the fields are gathered first and reported together. Past this line the
  // phone is known to be set, which both branches below rely on.
  v.check();
  int64_t user_id;
  if (invited) {
    // Someone shared files with this address before it had an account: it now becomes that account.
    user_id = invited->i("id");
    // Clearing invited closes the invitation: a later registration with this address gets the
    // "already registered" error.
    app.db.exec("UPDATE users SET phone = ?, password_hash = ?, invited = 0, updated_at = ? WHERE id = ?",
                {*phone, hash_password(password), iso_now(), user_id});
  } else {
    NewUser nu;
    nu.email = email;
    nu.phone = *phone;
    nu.password = password;
    // This route reads no name field, so the part of the address before "@" becomes the first
    // name.
    nu.first_name = email.substr(0, email.find('@'));
    user_id = create_user(app.db, nu);
  }
  app.log("[auth] registered " + email);
  // With confirmation required, registration ends without a sign-in token, and no phone code is
  // sent.
  if (app.opt.require_email_verification) {
    const auto token = new_user_code(app, user_id, "verify_email");
    app.log("[mail] confirm " + email + ": " + app.base_url + "/email/verify?token=" + token);
    return {{"status", "needs_email_verification"},
            {"message", "لینک تایید به ایمیل شما ارسال شد. پس از تایید ایمیل وارد شوید."}};
  }
  // Marked as confirmed at once, so that login still accepts the account if the server is later
  // started with --require-email-verification.
  app.db.exec("UPDATE users SET email_verified_at = ? WHERE id = ?", {iso_now(), user_id});
  json out = signed_in(app, user_id, c.text("token_name"));
  // The user is already signed in at this point; the code only serves to confirm the number
  // afterwards through the verify route.
  out["phone_verification"] = send_code(app, *phone, "phone verification");
  return out;
}

json password_reset(App &app, Ctx &c) {
  const auto value = trim(c.text("email"));
  // Decides by the characters alone whether this is a phone number. Empty input is excluded
  // explicitly, because find_first_not_of returns npos for it too.
  const bool digits = !value.empty() && value.find_first_not_of("0123456789+") == std::string::npos;
  if (value.empty() || (!digits && !is_email(value)))
    throw HttpError(422, "ایمیل یا شماره موبایل معتبر وارد کنید.", {{"email", {"ایمیل یا شماره موبایل معتبر وارد کنید."}}});
  std::optional<Row> user;
  if (digits) {
    // Digits that don't form a mobile number leave user empty and so end in the "not found" answer
    // below.
    if (const auto phone = normalize_mobile(value)) user = find_user_by_phone(app.db, *phone);
  } else {
    user = find_user_by_email(app.db, value);
  }
  if (!user) throw HttpError(422, "کاربری با این مشخصات پیدا نشد.", {{"email", {"کاربری با این مشخصات پیدا نشد."}}});
  const auto token = new_user_code(app, user->i("id"), "reset_password");
  app.log("[mail] password reset for " + value + ": " + app.base_url + "/password/reset?token=" + token);
  return {{"data", digits ? "لینک بازیابی رمز عبور برای شماره شما پیامک شد." : "لینک بازیابی رمز عبور به ایمیل شما ارسال شد."}};
}

} // namespace

// The handlers keep a reference to app, so it has to outlive the routes registered here.
void register_auth_routes(App &app) {
  app.route("POST", "auth/login", [&app](Ctx &c) { return login(app, c); });
  app.route("POST", "auth/otp/verify", [&app](Ctx &c) { return verify_code(app, c); });
  app.route("POST", "auth/phone/send-otp", [&app](Ctx &c) {
    const auto phone = normalize_mobile(c.text("phone"));
    if (!phone) throw HttpError(422, "شماره موبایل وارد شده معتبر نیست.", {{"phone", {"شماره موبایل وارد شده معتبر نیست."}}});
    return send_code(app, *phone, "phone verification");
  });
  app.route("POST", "auth/register", [&app](Ctx &c) { return register_account(app, c); });
  app.route("POST", "auth/password/email", [&app](Ctx &c) { return password_reset(app, c); });
  app.route("POST", "fcm-token", [&app](Ctx &c) {
    const auto uid = c.user();
    const auto token = c.text("token");
    if (token.empty()) throw HttpError(422, "توکن الزامی است.", {{"token", {"توکن الزامی است."}}});
    // The token sits in the user's own row, so each user has one: registering a second device
    // replaces the first.
    app.db.exec("UPDATE users SET fcm_token = ?, fcm_device = ?, updated_at = ? WHERE id = ?",
                {token, c.text("deviceId"), iso_now(), uid});
    return json{{"status", "success"}};
  });
}

} // namespace devserver
