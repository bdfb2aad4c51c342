// SPDX-License-Identifier: GPL-3.0-or-later
// The headers nearly every test program reads, precompiled once with the
// test main and reused by every test program (tests/CMakeLists.txt). Only
// headers whose meaning does not depend on a program's own definitions
// belong here (not QTest: it reads the program's test folders).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
