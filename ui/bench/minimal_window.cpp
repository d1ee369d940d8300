// The least a Qt window of Orvalia's size can do: show, paint its first frame and
// exit. The start-up benchmark measures Orvalia against it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class MinimalWindow : public QWidget {
public:
    MinimalWindow() { setFixedSize(993, 535); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (painted_) return;
        painted_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}
