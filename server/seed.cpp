// The demo account's first drive, made at the first start from files drawn here.
#include "crypto.h"
#include "media.h"
#include "seed.h"
#include "store.h"

#include <fstream>

namespace devserver {

namespace {

// The second account is found by this address on later starts, because meta keeps only the demo
// user's id. An existing database would no longer match its second account if this value changed.
const char *kOtherEmail = "sara@abrinak.test";

// Derives the metadata step by step from the name: extension first, then mime from the extension,
// then kind from both. The bytes go to the blob path before the row is inserted, and file_size is
// their byte count, not a character count.
int64_t add_file(App &app, int64_t owner, std::optional<int64_t> parent, const std::string &name,
                 const std::string &bytes) {
  NewEntry e;
  e.owner_id = owner;
  e.parent_id = parent;
  e.name = name;
  e.extension = extension_of(name);
  e.mime = mime_for_extension(e.extension);
  e.type = kind_for(e.mime, e.extension);
  e.file_size = static_cast<int64_t>(bytes.size());
  // Chosen here because insert_entry makes up its own name when this is empty, and the row would
  // then point to a different file from the one written below.
  e.file_name = new_storage_name();
  std::ofstream(app.blob_path(e.file_name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return insert_entry(app.db, e);
}

// A folder has no bytes, so mime, extension and size keep their defaults and insert_entry stores
// the first two as NULL.
int64_t add_folder(App &app, int64_t owner, std::optional<int64_t> parent, const std::string &name) {
  NewEntry e;
  e.owner_id = owner;
  e.parent_id = parent;
  e.name = name;
  e.type = "folder";
  return insert_entry(app.db, e);
}

// A key that is not there gives nullopt, which prepare_demo_account takes as the sign of a first
// start.
std::optional<std::string> meta(Db &db, const std::string &key) {
  const auto row = db.one("SELECT value FROM meta WHERE key = ?", {key});
  return row ? row->os("value") : std::nullopt;
}

void set_meta(Db &db, const std::string &key, const std::string &value) {
  db.exec("INSERT OR REPLACE INTO meta (key, value) VALUES (?,?)", {key, value});
}

// Folders are created before their contents, since insert_entry reads the parent's row to build
// each child's path. The ids returned along the way are kept only where a later row refers to
// them.
void seed_drive(App &app, int64_t demo, int64_t other) {
  const auto docs = add_folder(app, demo, std::nullopt, "اسناد");
  const auto pdf = add_file(app, demo, docs, "گزارش سالانه.pdf", make_pdf("Abrinak annual report", "A sample document made by the local server."));
  add_file(app, demo, docs, "یادداشت ها.txt",
           "یادداشت های جلسه\n\n- بررسی برنامه فصل بعد\n- ارسال گزارش به تیم\n\nMeeting notes, kept in the drive.\n");
  const auto projects = add_folder(app, demo, docs, "پروژه ها");
  add_file(app, demo, projects, "برنامه.txt", "برنامه کاری هفته\n۱. طراحی\n۲. پیاده سازی\n۳. آزمون\n");
  const auto pictures = add_folder(app, demo, std::nullopt, "تصاویر");
  add_file(app, demo, pictures, "منظره.png", make_png(480, 320, 0));
  const auto media = add_folder(app, demo, std::nullopt, "رسانه");
  add_file(app, demo, media, "صدای نمونه.wav", make_wav(2.0, 440.0));
  add_file(app, demo, media, "ویدیوی نمونه.avi", make_avi(160, 120, 24, 12));
  add_file(app, demo, std::nullopt, "خوش آمدید.txt",
           "به ابرینک خوش آمدید!\nاین فایل ها را سرور محلی برای آزمایش برنامه ساخته است.\n");
  const auto old = add_file(app, demo, std::nullopt, "پیش نویس قدیمی.txt", "این پیش نویس به سطل زباله رفته است.\n");
  // NewEntry has no field for deletion, so the entry is inserted as a live one and then moved to
  // the trash by setting deleted_at.
  app.db.exec("UPDATE entries SET deleted_at = ? WHERE id = ?", {iso_now(), old});
  app.db.exec("INSERT INTO entry_tags (entry_id, user_id, tag) VALUES (?,?,'starred')", {pdf, demo});
  const auto now = iso_now();
  // This row is what makes entries_json report the PDF as public, and the 16-character hash is
  // separate from the 12-character one on the entry itself.
  app.db.exec("INSERT INTO links (entry_id, user_id, hash, allow_download, created_at, updated_at) VALUES (?,?,?,1,?,?)",
              {pdf, demo, random_alnum(16), now, now});

  // Only the folder gets a share row. The two files inside reach the demo user through their path,
  // which contains the folder's id. The flags 0,1,1 let that user view and download but not edit.
  const auto shared = add_folder(app, other, std::nullopt, "پروژه مشترک");
  add_file(app, other, shared, "طرح اولیه.png", make_png(320, 240, 1));
  add_file(app, other, shared, "توضیحات.txt", "این پوشه را سارا با شما به اشتراک گذاشته است.\n");
  app.db.exec("INSERT INTO entry_users (entry_id, user_id, can_edit, can_view, can_download, created_at) VALUES (?,?,0,1,1,?)",
              {shared, demo, now});
}

// A big folder for listing benchmarks, made in the caller's transaction (one commit for all).
void seed_bench_folder(App &app, int64_t demo_id) {
  // The check ignores the number of children, so a later start with another seed_folder_entries
  // value leaves an existing folder as it is. It does not look at deleted_at either, so a trashed
  // folder also counts as present.
  if (app.db.one("SELECT 1 FROM entries WHERE owner_id = ? AND parent_id IS NULL AND name = 'bench-listing'", {demo_id}))
    return;
  NewEntry folder;
  folder.owner_id = demo_id;
  folder.name = "bench-listing";
  folder.type = "folder";
  const auto parent = insert_entry(app.db, folder);
  // The children are folders too, so no blob is written for them. A count of 3 gives "entry 0",
  // "entry 1" and "entry 2".
  for (uint64_t k = 0; k < app.opt.seed_folder_entries; ++k) {
    NewEntry e;
    e.owner_id = demo_id;
    e.parent_id = parent;
    e.name = "entry " + std::to_string(k);
    e.type = "folder";
    insert_entry(app.db, e);
  }
}

} // namespace

DemoAccount prepare_demo_account(App &app) {
  // Taken before the transaction and held to the end. insert_entry locks the same mutex again on
  // this thread, so the mutex has to allow re-entry.
  std::lock_guard lock(app.db.mutex());
  Transaction tx(app.db);
  // Checked before any row is written, so a bad number stops the start with nothing changed. The
  // normalized form is both stored and returned, which keeps the reported number equal to the one
  // in the users table.
  const auto mobile = normalize_mobile(app.opt.demo_mobile);
  if (!mobile) throw std::runtime_error("--demo-mobile is not a mobile number: " + app.opt.demo_mobile);
  DemoAccount demo{app.opt.demo_email, app.opt.demo_password, *mobile, kOtherEmail};
  // The stored id decides between creating and updating. It is written after the drive is seeded
  // and in the same transaction, so the marker and the drive are committed together.
  if (!meta(app.db, "demo_user_id")) {
    NewUser nu;
    nu.email = app.opt.demo_email;
    nu.phone = *mobile;
    nu.password = app.opt.demo_password;
    nu.first_name = "کاربر";
    nu.last_name = "نمونه";
    nu.email_verified = nu.phone_verified = true;
    const auto demo_id = create_user(app.db, nu);
    // This account has no phone, only a verified email, and shares the demo password, so one
    // option covers both logins.
    NewUser other;
    other.email = kOtherEmail;
    other.password = app.opt.demo_password;
    other.first_name = "سارا";
    other.last_name = "احمدی";
    other.email_verified = true;
    const auto other_id = create_user(app.db, other);
    seed_drive(app, demo_id, other_id);
    set_meta(app.db, "demo_user_id", std::to_string(demo_id));
  } else {
    // The demo credentials follow the options of each start.
    const auto id = std::stoll(*meta(app.db, "demo_user_id"));
    // Matched by id rather than by email, so the row is still found when the email option differs
    // from the previous start. Names and drive contents are left alone.
    app.db.exec("UPDATE users SET email = ?, phone = ?, password_hash = ? WHERE id = ?",
                {app.opt.demo_email, *mobile, hash_password(app.opt.demo_password), id});
    // The id condition keeps this update off the demo row when the demo email option equals the
    // second account's address.
    app.db.exec("UPDATE users SET password_hash = ? WHERE email = ? AND id != ?",
                {hash_password(app.opt.demo_password), kOtherEmail, id});
  }
  // Runs on later starts as well, so the option also works with a database that already exists.
  // Both branches above leave demo_user_id set, and a value just written is visible inside this
  // transaction. Zero skips the step.
  if (app.opt.seed_folder_entries) seed_bench_folder(app, std::stoll(*meta(app.db, "demo_user_id")));
  tx.commit();
  return demo;
}

} // namespace devserver
