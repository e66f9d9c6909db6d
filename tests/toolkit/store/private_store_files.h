#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

#include <vector>

namespace store_file {

// Expects each file to exist, empty and readable by the user alone, in a
// directory only the user may enter.
inline void expectEmptyPrivateFiles(const QString& dir, const std::vector<QString>& paths) {
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).size(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600U);
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
}

}  // namespace store_file
