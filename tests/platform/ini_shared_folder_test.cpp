// A link in a folder everyone writes to (the temporary folder's mode: world-writable, sticky) is
// written through only when its own user or the folder's owner made it; a link the user made, or
// any link in a folder of the user's, still leads to a settings file kept elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/ini.h"
#include "testsupport.h"

using namespace tgx::ini;
using tgx::test::readFile;
using tgx::test::writeFile;

namespace {

// Another user's ID, as no account of this machine need have it.
constexpr uid_t kOtherUser = 4242;

TEST(IniSharedFolder, AnotherUsersLinkIsNotWrittenThrough) {
    tgx::test::ScratchDir dir;
    const std::string shared = dir.path("shared");
    const std::string own = dir.path("own");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);  // world-writable, but without the sticky bit
    const struct {
        const char* what;
        std::string folder;
        uid_t linkOwner;
        uid_t folderOwner;
        bool written;
    } cases[] = {
        {"another user's link in a shared folder", shared, kOtherUser, ::geteuid(), false},
        {"the user's own link in a shared folder", shared, ::geteuid(), ::geteuid(), true},
        {"the folder owner's link in the owner's shared folder", shared, kOtherUser, kOtherUser, true},
        {"another user's link in a folder without the sticky bit", own, kOtherUser, ::geteuid(), true},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.path("kept" + std::to_string(++row) + ".ini");
        const std::string link = c.folder + "/settings" + std::to_string(row) + ".ini";
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        if (::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)) != 0 ||
            ::chown(c.folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "only the superuser can hand a link to another user";
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(existing ? "onto a file that is there" : "where no file is yet");
            if (existing) writeFile(target, "[S]\r\nK=old\r\n");
            ClearProfileCache();
            EXPECT_EQ(WriteProfileString(link, "S", "K", "new"), c.written);
            if (c.written) {
                EXPECT_EQ(readFile(target), "[S]\r\nK=new\r\n");
                EXPECT_EQ(LastWriteError(), "");
            } else {
                EXPECT_EQ(LastWriteError(),
                          "It is a link that another user made in a shared folder; the program "
                          "does not write through it.");
                if (existing)
                    EXPECT_EQ(readFile(target), "[S]\r\nK=old\r\n");
                else
                    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link made the file";
            }
            // The link itself stays a link either way.
            struct stat st {};
            ASSERT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            ::unlink(target.c_str());
        }
        ASSERT_EQ(::chown(c.folder.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    }
}

}  // namespace
