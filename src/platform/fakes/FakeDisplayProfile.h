#pragma once

#include <QByteArray>

#include "platform/DisplayProfile.h"

namespace lorvane {

// A display whose desktop publishes the given profile (none when empty); counts the questions.
class FakeDisplayProfile : public DisplayProfile {
public:
    explicit FakeDisplayProfile(QByteArray profile = {}) : m_profile(std::move(profile)) {}

    QByteArray Profile() override {
        ++m_asked;
        return m_profile;
    }
    int asked() const { return m_asked; }

private:
    QByteArray m_profile;
    int m_asked = 0;
};

}  // namespace lorvane
