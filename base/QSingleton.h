// A process-wide object created on first use and kept until the program ends.
#pragma once

template <class T>
class QSingleton {
public:
    // The one instance, created empty by the first call. Thread-safe creation.
    static T* instance()
    {
        static T object;
        return &object;
    }

    QSingleton(const QSingleton&) = delete;
    QSingleton& operator=(const QSingleton&) = delete;

protected:
    QSingleton() = default;
    virtual ~QSingleton() = default;
};
