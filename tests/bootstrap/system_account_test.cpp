#include "bootstrap/system_account.h"

#include "base/errors.h"
#include "bootstrap/token_user.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace vidlark {
namespace {

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    EXPECT_TRUE(CreateWellKnownSid(type, /* DomainSid */ nullptr, sid.data(), &size)) << type;
    return sid;
}

// Wine never runs as LocalSystem, so the decision is fed the token's user.
TEST(SystemAccount, OnlyLocalSystemIsRefused)
{
    const struct {
        WELL_KNOWN_SID_TYPE user;
        bool refused;
    } cases[] = {
        {WinLocalSystemSid, true},
        // The other service accounts have profiles of their own; the system
        // account is the one deployment tools use by default.
        {WinLocalServiceSid, false},
        {WinNetworkServiceSid, false},
        {WinBuiltinAdministratorsSid, false},
        {WinInteractiveSid, false},
    };
    for (const auto& test : cases) {
        std::vector<BYTE> sid = WellKnownSid(test.user);
        try {
            RefuseSystemAccount(sid.data());
            EXPECT_FALSE(test.refused) << "not refused: well-known SID " << test.user;
        } catch (const BootstrapException& refusal) {
            EXPECT_TRUE(test.refused) << "refused: well-known SID " << test.user;
            EXPECT_EQ(refusal.Message(),
                      L"Vidlark installs for one user. Run this setup as that user, not as the system account.");
        }
    }
}

TEST(SystemAccount, TheUserOfThisProcessIsLetThrough)
{
    EXPECT_NO_THROW(RefuseRunningAsSystemAccount());
}

// The run compares what the token says; the test build that reads the system
// account there is refused end to end (the black-box failure paths).
TEST(SystemAccount, TheTokenReadsAsTheLoggedOnUser)
{
    const std::vector<BYTE> tokenUser = ReadProcessTokenUser();
    ASSERT_FALSE(tokenUser.empty());
    ASSERT_TRUE(IsValidSid(const_cast<BYTE*>(tokenUser.data())));
    EXPECT_EQ(GetLengthSid(const_cast<BYTE*>(tokenUser.data())), tokenUser.size());

    wchar_t name[256 + 1] = {};
    DWORD nameLength = 256 + 1;
    ASSERT_TRUE(GetUserNameW(name, &nameLength));
    std::vector<BYTE> account(SECURITY_MAX_SID_SIZE);
    DWORD accountSize = SECURITY_MAX_SID_SIZE;
    wchar_t domain[256] = {};
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    ASSERT_TRUE(LookupAccountNameW(nullptr, name, account.data(), &accountSize, domain, &domainLength, &use));
    EXPECT_TRUE(EqualSid(const_cast<BYTE*>(tokenUser.data()), account.data()));
}

}  // namespace
}  // namespace vidlark
