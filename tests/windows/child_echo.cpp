// The child the child-process tests start: "echo" sends back what it reads
// until its input ends, then exits with 7; "flood N" sends N bytes (byte i
// is i % 251) and exits with 0; "wait" reads until its input ends, sending nothing.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool echo = argc > 1 && std::wcscmp(argv[1], L"echo") == 0;
    if (argc > 2 && std::wcscmp(argv[1], L"flood") == 0) {
        std::vector<char> bytes(size_t(std::wcstoul(argv[2], nullptr, 10)));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 251);
        DWORD put = 0;
        for (size_t done = 0; done < bytes.size(); done += put)
            if (!WriteFile(out, bytes.data() + done, DWORD(bytes.size() - done), &put, nullptr))
                return 3;
        return 0;
    }
    char buffer[4096];
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0)
            return echo ? 7 : 0;
        if (echo && !WriteFile(out, buffer, got, &put, nullptr))
            return 3;
    }
}
