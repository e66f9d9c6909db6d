#pragma once

#include <QWidget>

#include <memory>

class CurrentTaskFollower;
class MinersTaskService;
class ThinProgressBar;

// Shown while the miners list is empty: while the current task is or holds a
// discovery, a centred card "Discovering miners: " with a 250 x 16 bar of its
// progress, and after another task (or none) became current for as long as
// that discovery runs; otherwise nothing. Object names: "minersEmptyView",
// "discoveryCard", "discoveryProgress".
class MinersEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit MinersEmptyView(std::shared_ptr<MinersTaskService> tasks, QWidget* parent = nullptr);

    bool showsCard() const;
    double progress() const;

private:
    QWidget* _card;
    ThinProgressBar* _bar;
    CurrentTaskFollower* _follower;
};
