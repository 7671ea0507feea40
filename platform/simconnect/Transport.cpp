/*
 * Carries SimConnect frames over a Unix stream socket for both sides. A client gets a
 * SocketSession from ConnectToSocket: it writes plain length-prefixed requests and reads back
 * kind-tagged frames, keeping Message frames that come before a Reply for the next Receive.
 * SocketServer runs an accept thread woken through a pipe, plus one thread per connection that
 * polls the socket and an eventfd. ReadRequests cuts requests from a growing buffer and answers
 * each through the endpoint's Session. Under the connection mutex, Send queues waiting messages
 * and the reply in pending and writes what the socket takes.
 */
#include "platform/simconnect/Transport.h"

#include "platform/machine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::simconnect {

namespace {

// Guards the endpoint set by SetInProcessEndpoint; readers get a shared_ptr copy, so replacing it
// does not destroy an endpoint still in use.
std::mutex g_endpointMutex;
std::shared_ptr<Endpoint> g_endpoint;

// Per thread, so concurrent connects each report their own errno through LastConnectError.
thread_local int t_connectError = 0;
std::atomic<int> g_injectedConnectError{0};

// What is read from a stream at a time, and the request buffer a connection keeps once a large request
// has been answered.
constexpr size_t kStreamReadChunk = 16u << 10;
constexpr size_t kKeptRequestBuffer = 64u << 10;

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a return of 0
        // or an error ends the write with false.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address, std::string* error)
{
    const std::string text = path.string();
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The text must leave room for the terminating NUL inside sun_path; an empty path is rejected
    // too.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        if (error) *error = "socket path too long for a Unix socket: " + text;
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

uint32_t GetU32(const uint8_t* p)
{
    uint32_t v = 0;
    // Little-endian: the bytes 10 00 00 00 give 16.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// The client's end of the socket. What the simulator sends is read into one buffer and cut into frames;
// messages that come while a request waits for its reply are kept for the next Receive.
class SocketSession : public Session {
public:
    explicit SocketSession(int fd) : fd_(fd), in_(kReadChunk) {}
    ~SocketSession() override { ::close(fd_); }

    bool Exchange(const Bytes& request, Bytes& reply) override
    {
        // The request goes out as a plain frame, while what comes back carries a kind byte, so
        // messages may arrive ahead of the reply.
        if (!WriteFrame(fd_, request)) return false;
        for (;;) {
            FrameKind kind;
            const uint8_t* data;
            size_t size;
            while (!NextFrame(kind, data, size))
                if (Read(true) != ReadResult::Got) return false;
            if (kind == FrameKind::Reply) {
                reply.assign(data, data + size);
                return true;
            }
            // Copied out now because the next Read may move or resize the buffer that data points
            // into.
            arrived_.emplace_back(data, data + size);
        }
    }

    bool Receive(std::deque<Bytes>& messages) override
    {
        // Messages kept by Exchange come first, which preserves arrival order.
        for (Bytes& m : arrived_) messages.push_back(std::move(m));
        arrived_.clear();
        for (;;) {
            FrameKind kind;
            const uint8_t* data;
            size_t size;
            while (NextFrame(kind, data, size))
                if (kind == FrameKind::Message) messages.emplace_back(data, data + size);
            // Nothing means the socket is drained without waiting, so the call returns true;
            // Closed returns false, but messages already appended stay.
            switch (Read(false)) {
            case ReadResult::Got: break;
            case ReadResult::Nothing: return true;
            case ReadResult::Closed: return false;
            }
        }
    }

private:
    static constexpr size_t kReadChunk = 64u << 10;
    enum class ReadResult { Got, Nothing, Closed };

    // The next whole frame in the buffer; false when none is complete yet (or the stream is broken).
    bool NextFrame(FrameKind& kind, const uint8_t*& data, size_t& size)
    {
        const size_t available = end_ - begin_;
        if (broken_ || available < 4) return false;
        const uint32_t n = GetU32(in_.data() + begin_);
        // A zero length cannot hold the kind byte; it and any length over kMaxFrameBytes mark the
        // stream broken for good, so later Reads report Closed.
        if (n == 0 || n > kMaxFrameBytes) {
            broken_ = true;
            return false;
        }
        // Example: n = 9 needs 13 buffered bytes, made of 4 for the length, 1 for the kind and 8
        // of payload.
        if (available < 4 + static_cast<size_t>(n)) return false;
        kind = static_cast<FrameKind>(in_[begin_ + 4]);
        // data points into in_ and is valid only until the next Read compacts or resizes it.
        data = in_.data() + begin_ + 5;
        size = n - 1;
        begin_ += 4 + static_cast<size_t>(n);
        return true;
    }

    // Reads what the socket holds, waiting for something when `wait`.
    ReadResult Read(bool wait)
    {
        if (broken_) return ReadResult::Closed;
        if (begin_ == end_) begin_ = end_ = 0;
        // When under a quarter chunk (16 KiB) is free at the tail, unread bytes slide to the
        // front; if that is still too little, the buffer doubles, for example from 64 KiB to 128
        // KiB.
        if (in_.size() - end_ < kReadChunk / 4) {
            std::memmove(in_.data(), in_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (in_.size() - end_ < kReadChunk / 4) in_.resize(in_.size() * 2);
        }
        for (;;) {
            const ssize_t n = ::recv(fd_, in_.data() + end_, in_.size() - end_, wait ? 0 : MSG_DONTWAIT);
            if (n > 0) {
                end_ += static_cast<size_t>(n);
                return ReadResult::Got;
            }
            if (n < 0 && errno == EINTR) continue;
            // Only a read that does not wait may report Nothing; end of stream (n == 0) or any
            // other error breaks the session.
            if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::Nothing;
            broken_ = true;
            return ReadResult::Closed;
        }
    }

    int fd_;
    Bytes in_;
    size_t begin_ = 0, end_ = 0;  // the bytes read and not yet cut into frames
    bool broken_ = false;
    std::deque<Bytes> arrived_;
};

}  // namespace

void SetInProcessEndpoint(std::shared_ptr<Endpoint> endpoint)
{
    std::lock_guard lock(g_endpointMutex);
    g_endpoint = std::move(endpoint);
}

std::shared_ptr<Endpoint> GetInProcessEndpoint()
{
    std::lock_guard lock(g_endpointMutex);
    return g_endpoint;
}

std::filesystem::path SocketPath()
{
    return platform::MachineRoot() / "simconnect.sock";
}

bool WriteFrame(int fd, const Bytes& frame)
{
    // An oversized frame is refused before any byte is sent, so the stream stays framed.
    if (frame.size() > kMaxFrameBytes) return false;
    uint8_t header[4];
    const auto n = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(n >> (8 * i));
    return WriteAll(fd, header, 4) && WriteAll(fd, frame.data(), frame.size());
}

void AppendFrame(Bytes& out, FrameKind kind, const Bytes& bytes)
{
    // The length counts the kind byte: a 3-byte payload gets length 4, then the kind, then the
    // payload.
    const auto n = static_cast<uint32_t>(bytes.size() + 1);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.push_back(static_cast<uint8_t>(kind));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

bool Session::Receive(std::deque<Bytes>& messages)
{
    // Asks with a Dispatch request and a zero argument; the reply holds an HRESULT, a count and
    // that many blocks.
    Writer w;
    w.U32(static_cast<uint32_t>(RequestKind::Dispatch));
    w.U32(0);
    Bytes reply;
    if (!Exchange(w.Data(), reply)) return false;
    Reader r(reply);
    int32_t hr = E_FAIL;
    uint32_t count = 0;
    // A reply that does not parse yields no messages but still returns true, since the exchange
    // itself worked.
    if (r.I32(hr) && r.U32(count)) {
        Bytes message;
        for (uint32_t i = 0; i < count && r.Block(message, kMaxFrameBytes); ++i) messages.push_back(message);
    }
    return true;
}

bool ReadFrame(int fd, Bytes& frame)
{
    uint8_t header[4];
    if (!ReadAll(fd, header, 4)) return false;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(header[i]) << (8 * i);
    // Unlike NextFrame, a zero length is accepted here and yields an empty frame.
    if (n > kMaxFrameBytes) return false;
    // Grown with what arrives: a header alone reserves nothing near what it announces.
    frame.clear();
    while (frame.size() < n) {
        const size_t at = frame.size();
        // Reading at most 16 KiB at a time means a large announced length costs memory only as its
        // bytes actually arrive.
        frame.resize(at + std::min<size_t>(n - at, kStreamReadChunk));
        if (!ReadAll(fd, frame.data() + at, frame.size() - at)) return false;
    }
    return true;
}

int LastConnectError()
{
    return t_connectError;
}

void InjectConnectError(int error)
{
    g_injectedConnectError = error;
}

std::unique_ptr<Session> ConnectToSocket(const std::filesystem::path& path, std::string* error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address, error)) {
        // MakeAddress sets no errno, so an empty path reports ENOENT and an overlong one
        // ENAMETOOLONG.
        t_connectError = path.empty() ? ENOENT : ENAMETOOLONG;
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        t_connectError = errno;
        if (error) *error = std::string("socket: ") + std::strerror(t_connectError);
        return nullptr;
    }
    // Read once, so the check and the reported error use the same value.
    const int injected = g_injectedConnectError;
    if (injected != 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        t_connectError = injected != 0 ? injected : errno;
        if (error) *error = "no simulator listens at " + path.string() + ": " + std::strerror(t_connectError);
        ::close(fd);
        return nullptr;
    }
    t_connectError = 0;
    return std::make_unique<SocketSession>(fd);
}

SocketServer::SocketServer(std::shared_ptr<Endpoint> endpoint) : endpoint_(std::move(endpoint)) {}

SocketServer::~SocketServer()
{
    Stop();
}

bool SocketServer::Start(const std::filesystem::path& path, std::string* error)
{
    // Starting again first stops a running server and joins its threads.
    Stop();
    sockaddr_un address;
    if (!MakeAddress(path, address, error)) return false;
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    // Only the machine root goes through PrepareMachineRoot, which can refuse; other folders are
    // created with the error ignored, leaving bind to fail instead.
    if (folder == platform::MachineRoot()) {
        if (std::string why = platform::PrepareMachineRoot(); !why.empty()) {
            if (error) *error = "cannot listen at " + path.string() + ": " + why;
            return false;
        }
    } else {
        std::filesystem::create_directories(folder, ec);
    }
    // A socket file left by a simulator that died is stale: nobody answers on it.
    if (std::filesystem::exists(path, ec)) {
        // A probe that connects means a live server owns the path; otherwise the file is removed
        // so bind can reuse the name.
        if (auto probe = ConnectToSocket(path)) {
            if (error) *error = "another simulator already listens at " + path.string();
            return false;
        }
        std::filesystem::remove(path, ec);
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // If socket, bind, listen or pipe2 fails, listenFd_ ends at -1, so Stop treats the server as
    // not started.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        if (error) *error = "cannot listen at " + path.string() + ": " + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    path_ = path;
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void SocketServer::Stop()
{
    // listenFd_ below 0 marks a server not started or already stopped, so repeated Stop calls do
    // nothing.
    if (listenFd_ < 0) return;
    stopping_ = true;
    const char wake = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFds_[1], &wake, 1);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // shutdown makes each serving thread's poll and recv see the end of the stream; threads
        // are moved out under the lock and joined without it, since each takes mutex_ as it
        // finishes.
        for (const auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
        for (auto& [connection, thread] : connectionThreads_) threads.push_back(std::move(thread));
        connectionThreads_.clear();
    }
    for (auto& t : threads) t.join();
    JoinFinished();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void SocketServer::AcceptLoop()
{
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Either the stopping flag or a readable wake pipe ends the loop.
        if (stopping_ || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Each new client joins the threads of clients that left, so finished threads do not pile
        // up.
        JoinFinished();
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
        // The thread holds a shared_ptr, so the Connection outlives its removal from connections_;
        // the map key is the raw pointer Serve uses to find its own entry.
        connectionThreads_.emplace(connection.get(), std::thread([this, connection] { Serve(connection); }));
    }
}

void SocketServer::JoinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        // Swapped under the lock and joined outside it, because a finishing thread takes mutex_ at
        // its end.
        finished.swap(finishedThreads_);
    }
    for (auto& t : finished) t.join();
}

size_t SocketServer::ConnectionThreads() const
{
    std::lock_guard lock(mutex_);
    return connectionThreads_.size() + finishedThreads_.size();
}

size_t SocketServer::RequestBufferBytes() const
{
    std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const auto& c : connections_) bytes += c->inCapacity;
    return bytes;
}

namespace {

void Wake(int wakeFd)
{
    const uint64_t one = 1;
    // An eventfd takes an 8-byte counter: each write adds 1, and the serving thread's read resets
    // it.
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd, &one, sizeof one);
}

}  // namespace

void SocketServer::Serve(std::shared_ptr<Connection> connection)
{
    Connection& c = *connection;
    std::unique_ptr<Session> session = endpoint_->Connect();
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // If the endpoint refuses or eventfd fails, the connection goes straight to cleanup and the
    // client sees its socket close.
    if (session && wakeFd >= 0) {
        {
            std::lock_guard lock(c.mutex);
            // Publishing the session under c.mutex lets SendWaiting on other threads reach it;
            // Send returns false while it is null.
            c.session = session.get();
            c.wakeFd = wakeFd;
        }
        session->SetWake([wakeFd] { Wake(wakeFd); });
        Bytes in;  // the bytes of requests not read whole yet
        for (;;) {
            short events = POLLIN;
            {
                std::lock_guard lock(c.mutex);
                // POLLOUT is asked for only while frames are pending, since a writable socket
                // would otherwise wake poll at once.
                if (!c.pending.empty()) events |= POLLOUT;
            }
            pollfd fds[2] = {{c.fd, events, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] ssize_t ignored = ::read(wakeFd, &count, sizeof count);
            }
            if ((fds[1].revents & POLLIN) || (fds[0].revents & POLLOUT)) {
                // A wake, or room in the socket, calls Send with no reply, which fetches new
                // messages and flushes pending.
                if (!Send(c, nullptr, true)) break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                // POLLHUP and POLLERR also go to ReadRequests, where recv reports the end and the
                // loop breaks.
                if (!ReadRequests(c, *session, in)) break;
            }
        }
    }
    {
        std::lock_guard lock(c.mutex);
        // Cleared under c.mutex before the session is destroyed, so a concurrent Send cannot use
        // it.
        c.session = nullptr;
    }
    session.reset();  // the client is gone: the simulator forgets it, and stops waking this thread
    if (wakeFd >= 0) ::close(wakeFd);
    std::lock_guard lock(mutex_);
    ::close(c.fd);
    std::erase(connections_, connection);
    // This thread cannot join itself: the accept thread joins it when the next client comes, or Stop does.
    if (auto it = connectionThreads_.find(&c); it != connectionThreads_.end()) {
        // The running thread's std::thread object moves to finishedThreads_ and is joined once
        // this function has returned.
        finishedThreads_.push_back(std::move(it->second));
        connectionThreads_.erase(it);
    }
}

bool SocketServer::ReadRequests(Connection& c, Session& session, Bytes& in)
{
    // One recv per call; anything more is read after the next poll.
    uint8_t chunk[kStreamReadChunk];
    ssize_t n;
    do n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    // The buffer grows with what arrives, doubling, but never past the frame its header announces.
    const size_t needed = in.size() + static_cast<size_t>(n);
    if (needed > in.capacity()) {
        size_t target = std::max(needed, 2 * in.capacity());
        // The announced frame caps growth. With capacity 4096, 4000 bytes held, a header of 4500
        // and a 400-byte read, 4400 bytes are needed; doubling would give 8192, but the cap
        // reserves max(4400, 4504) = 4504.
        if (in.size() >= 4) target = std::min(target, std::max(needed, 4 + static_cast<size_t>(GetU32(in.data()))));
        in.reserve(target);
    }
    in.insert(in.end(), chunk, chunk + n);
    c.inCapacity = in.capacity();
    Bytes request, reply;
    size_t begin = 0;  // where the requests not answered yet start
    bool open = true;
    while (open && in.size() - begin >= 4) {
        const uint32_t size = GetU32(in.data() + begin);
        // Checked as soon as the header is in, so an oversized frame is cut off without buffering
        // its bytes.
        if (size > kMaxFrameBytes) {
            session.CutOff("sent a frame of " + std::to_string(size) + " bytes, over the limit of " +
                           std::to_string(kMaxFrameBytes));
            return false;
        }
        const size_t end = begin + 4 + size;
        if (end > in.size()) break;
        // When the buffer holds exactly one request, it is swapped into request instead of copied.
        if (begin == 0 && end == in.size()) {
            request.swap(in);  // the buffer is this request: no copy
            request.erase(request.begin(), request.begin() + 4);
            in.clear();
        } else {
            request.assign(in.begin() + static_cast<std::ptrdiff_t>(begin + 4),
                           in.begin() + static_cast<std::ptrdiff_t>(end));
        }
        begin = end;
        if (begin >= in.size()) {
            in.clear();
            begin = 0;
            // A large request read whole leaves no large buffer behind.
            if (in.capacity() > kKeptRequestBuffer) Bytes().swap(in);
            c.inCapacity = in.capacity();
        }
        reply.clear();
        // Each reply is queued after the messages waiting before it; a failed exchange or send
        // stops the loop and closes the connection.
        open = session.Exchange(request, reply) && Send(c, &reply, true);
    }
    // Answered frames are dropped from the front, so only a partial request remains.
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(begin));
    return open;
}

bool SocketServer::Send(Connection& c, const Bytes* reply, bool fromServingThread)
{
    std::lock_guard lock(c.mutex);
    if (!c.session) return false;
    c.messages.clear();
    // A false from Receive does not stop sending: it becomes the return value, after what is
    // waiting has been written as far as the socket takes it.
    const bool known = c.session->Receive(c.messages);
    for (const Bytes& m : c.messages) AppendFrame(c.pending, FrameKind::Message, m);
    if (reply) AppendFrame(c.pending, FrameKind::Reply, *reply);
    size_t sent = 0;
    while (sent < c.pending.size()) {
        // The send does not wait, because c.mutex is held: a full socket leaves the rest in
        // pending instead of blocking other senders.
        const ssize_t n = ::send(c.fd, c.pending.data() + sent, c.pending.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Any other error drops what is pending and reports the client gone.
        c.pending.clear();
        return false;
    }
    c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(sent));
    // The rest goes when the socket has room: the serving thread waits for that.
    if (!c.pending.empty() && !fromServingThread) Wake(c.wakeFd);
    return known;
}

void SocketServer::SendWaiting()
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Snapshotted under mutex_ and sent without it, so a send never holds mutex_.
        connections = connections_;
    }
    for (const auto& c : connections) Send(*c, nullptr, false);
}

}  // namespace platform::simconnect
