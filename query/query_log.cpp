#include "query/query_log.h"

#include <stdexcept>
#include <string>

namespace jov::query {

QueryLog::QueryLog(const std::filesystem::path& path) : path_(QString::fromStdString(path.string())) {
    file_.setFileName(path_);
    existed_ = file_.exists();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        fail("open");
}

QueryLog::~QueryLog() {
    if (!file_.isOpen())
        return;
    file_.close();
    if (!existed_ && !written_)
        QFile::remove(path_);
}

void QueryLog::write(std::string_view text) {
    written_ = true;
    if (file_.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file_.flush())
        fail("write");
}

void QueryLog::close() {
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        fail("write");
}

void QueryLog::fail(const char* what) {
    throw std::runtime_error(std::string("Cannot ") + what + " the query log \"" + path_.toStdString() +
                             "\": " + file_.errorString().toStdString());
}

} // namespace jov::query
