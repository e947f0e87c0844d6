// A clerk's posting run as a process of its own, for the tests that need
// several at once or one to kill.
//
//   db_poster DATABASE USER ORDINARY|NIIF yyyy/mm/dd
//
// Reads the password as the first line of its input, connects, prints
// "ready", waits for a line "go", posts, prints one line "ID ESTADO" per row
// and then "done ROWS". A failure prints "error: " and its text.
#include <iostream>
#include <string>

#include "company.h"
#include "process.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: db_poster DATABASE USER ORDINARY|NIIF yyyy/mm/dd\n";
        return 2;
    }
    try {
        testsupport::Login login{argv[1], argv[2], {}};
        std::getline(std::cin, login.password);
        const bool niif = std::string(argv[3]) == "NIIF";
        testsupport::Session s(login);
        s.connection().Open();
        std::cout << "ready" << std::endl;
        std::string go;
        if (!std::getline(std::cin, go) || go != "go")
            return 3;
        auto rows = s.post(argv[4], niif);
        for (const auto& r : rows)
            std::cout << r.id << ' ' << r.estado << '\n';
        std::cout << "done " << rows.size() << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
}
