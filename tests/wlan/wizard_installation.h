#pragma once
// A test installation whose configuration is loaded, for the setup
// wizard's tests: providers "Nuvella" (realms nuvella.net, nuvella.com)
// and "Partner" (partner.org), and a machine store inside the folder.
#include <gtest/gtest.h>

#include <string>

#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "support/installation.h"

class WizardInstallation {
public:
    explicit WizardInstallation(const std::string& operatorId = "nuvella") : installation_(Options(operatorId))
    {
        installation_.Write("settings.ini", "machineStore=machine\n");
        EXPECT_TRUE(content.LoadConfig());
    }

    void StoreCredentials(const std::u16string& user, const std::u16string& password) const
    {
        ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, user, password));
    }

    CContentManager content;

private:
    static TestConfigOptions Options(const std::string& operatorId)
    {
        TestConfigOptions options;
        options.operatorId = operatorId;
        return options;
    }

    TestInstallation installation_;
};
