#pragma once
// Points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh folders for one test and puts the old
// values back afterwards, so no test reads or writes the user's own settings.
#include <QByteArray>
#include <QTemporaryDir>

namespace tw::test {

class PrivateXdgDirs {
public:
    PrivateXdgDirs()
        : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldData_(qgetenv("XDG_DATA_HOME")),
          hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    }
    ~PrivateXdgDirs()
    {
        restore("XDG_CONFIG_HOME", hadConfig_, oldConfig_);
        restore("XDG_DATA_HOME", hadData_, oldData_);
    }
    QString configHome() const { return config_.path(); }
    QString dataHome() const { return data_.path(); }

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QTemporaryDir config_;
    QTemporaryDir data_;
    QByteArray oldConfig_;
    QByteArray oldData_;
    bool hadConfig_;
    bool hadData_;
};

} // namespace tw::test
