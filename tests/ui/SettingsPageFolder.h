#pragma once

#include "core/settings/CPreference.h"
#include "settings/CDlgHelp.h"
#include "tests/sounds/RecordingAlarmPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vek::test {

// The settings file's name in the working directory.
inline constexpr const char* kSettingsFileName = "Vek Timer Setting.ini";

// The settings page made in a working directory of its own, from whatever settings file the test wrote
// there, as the main window makes it: the record loaded from the file, then the page created on it.
class SettingsPageFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }

    void TearDown() override
    {
        m_page.reset();
        m_parent.reset();
        QDir::setCurrent(m_oldDir);
    }

    void writeSettings(const std::string& text)
    {
        QFile file(m_dir.filePath(kSettingsFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string readSettings() const
    {
        QFile file(m_dir.filePath(kSettingsFileName));
        if (!file.open(QIODevice::ReadOnly))
            return "(no file)";
        return file.readAll().toStdString();
    }

    // The page on a parent of its own, talking to `window`, which must outlive it. `party`, when given,
    // is set before the page starts, as the shell does.
    CDlgHelp& createPageFor(OptionPort& window, PartyPort* party = nullptr)
    {
        m_record.Load();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(500, 600);
        m_page = std::make_unique<CDlgHelp>(m_player);
        if (party != nullptr)
            m_page->SetPartyPort(party);
        m_page->Create(m_parent.get(), &window, &m_record);
        m_page->setGeometry(0, 0, 480, 580);
        return *m_page;
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
    CPreference m_record;
    RecordingAlarmPlayer m_player; // outlives the page, as the application's does
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<CDlgHelp> m_page;
};

} // namespace vek::test
