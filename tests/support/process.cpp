/*
 * Runs programs beside a test and talks to them. Child prepares the argument and environment
 * arrays before forking, connects the child's input to a pipe and its output and errors to a pipe
 * or a file, and keeps the parent's ends. readLine serves buffered output one line at a time. wait
 * closes input, drains what is left and reaps the child. ended checks without blocking. status_
 * holds the wait status once reaped, so the process is reaped only once and the destructor knows
 * whether to kill it. run wraps a whole call and readFile loads a file.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::string describe(const std::vector<std::string>& argv)
{
    std::string s;
    for (const auto& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// A line without '=' yields the whole line as its name, because find's npos makes substr run to
// the end.
std::string nameOf(const std::string& line) { return line.substr(0, line.find('=')); }

// Inherited lines named in unset or in env are dropped and the env lines are appended: with PATH
// and LANG set, unset {"PATH"} and env {"LANG=C"} this gives only LANG=C.
std::vector<std::string> childEnv(const Spawn& how)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string line(*e);
        bool drop = false;
        for (const auto& name : how.unset)
            drop = drop || nameOf(line) == name;
        for (const auto& added : how.env)
            drop = drop || nameOf(line) == nameOf(added);
        if (!drop)
            env.push_back(line);
    }
    env.insert(env.end(), how.env.begin(), how.env.end());
    return env;
}

std::runtime_error systemError(const std::string& what)
{
    // errno is read at once, so this must be called before anything else can change it.
    return std::runtime_error(what + ": " + strerror(errno));
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const Spawn& how)
{
    // Everything exec needs is made before the fork: the child only execs.
    std::vector<std::string> envLines = childEnv(how);
    // These pointers point into argv and envLines, which live until the constructor returns, past
    // the execve that uses them.
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envLines)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Ignoring SIGPIPE affects the whole test process; writing to a child that is gone then fails
    // with an error, which write raises.
    signal(SIGPIPE, SIG_IGN); // a child that died shows in its status, not by killing the test
    int in[2], out[2];
    // With close-on-exec these ends vanish at exec in this child and in any other, except where
    // dup2 copies them onto descriptors 0 to 2.
    if (pipe2(in, O_CLOEXEC) != 0)
        throw systemError("pipe");
    if (how.output.empty()) {
        if (pipe2(out, O_CLOEXEC) != 0)
            throw systemError("pipe");
    } else {
        // With no read end, out_ stays -1, so readLine raises and wait reads nothing; the file is
        // truncated and made readable only by its owner.
        out[0] = -1;
        out[1] = open(how.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out[1] < 0)
            throw systemError("open " + how.output);
    }
    pid_ = fork();
    if (pid_ < 0)
        throw systemError("fork");
    if (pid_ == 0) {
        dup2(in[0], 0);
        // Output and errors share one pipe or file, so readLine and wait see the two interleaved.
        dup2(out[1], 1);
        dup2(out[1], 2);
        execve(args[0], args.data(), envp.data());
        // A failed exec ends the child with 127, which run reports as a failure; _exit skips the
        // parent's exit handlers in the forked copy.
        _exit(127);
    }
    // The parent must close the child's ends, or reads from out_ would never see the output's end.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

Child::~Child()
{
    // A child not yet reaped is killed and then reaped, so it leaves no zombie.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    closeInput();
    if (out_ >= 0)
        close(out_);
}

void Child::write(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // Short writes continue from where they stopped, and interrupted ones are retried.
        ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemError("write to child");
        done += static_cast<std::size_t>(n);
    }
}

void Child::closeInput()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

std::string Child::readLine(int seconds)
{
    if (out_ < 0)
        throw std::runtime_error("the child's output goes to a file");
    for (;;) {
        // Lines already buffered are served before any polling; a last line without a line end is
        // never returned and only shows in the error text.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        pollfd p{out_, POLLIN, 0};
        // The limit restarts after each read, so a slow trickle of output can take longer than
        // seconds in all; 120 gives 120000 ms for each poll.
        int r = poll(&p, 1, seconds * 1000);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            throw std::runtime_error("no output from the child within " + std::to_string(seconds) + " s; so far: " + buffer_);
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            throw std::runtime_error("the child's output ended; last text: " + buffer_);
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

int Child::wait(std::string* rest)
{
    closeInput();
    // Output that readLine buffered but never returned starts the text, and buffer_ is left empty.
    std::string text = std::move(buffer_);
    char buf[4096];
    ssize_t n;
    // Input is closed first, so a child waiting for its input to end can finish; output is then
    // read to its end before the child is reaped.
    while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (!status_) {
        int status = 0;
        // status_ is set, so later calls and the destructor do not reap the child again.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    if (rest)
        *rest = std::move(text);
    return *status_;
}

bool Child::ended()
{
    int status = 0;
    // With WNOHANG, a result of 0 means the child is still running, and the status is stored only
    // when the child's own id comes back.
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = status;
    return status_.has_value();
}

std::string run(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& env)
{
    // No names are unset, and the empty output name sends the output to the pipe.
    Child c(argv, Spawn{env, {}, {}});
    c.write(input);
    std::string output;
    int status = c.wait(&output);
    // A child killed by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(describe(argv) + " failed: " + output);
    return output;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testsupport
