# Two commands for a new checkout:  make run   and   make test
JOBS  ?= $(shell nproc)
ARGS  ?=
FUZZ_SECONDS ?= 30
CLANGXX := $(shell command -v clang++ 2>/dev/null)

.PHONY: run test release testbuild fuzz deps bench clean

run: release
	./build/release/quorl $(ARGS)

release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF
	cmake --build build/release --target quorl -j $(JOBS)

testbuild: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_SANITIZE=ON
	cmake --build build/test -j $(JOBS)

test: testbuild
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600
ifneq ($(CLANGXX),)
	$(MAKE) fuzz
endif

fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORL_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build build/fuzz -j $(JOBS)
	cd build/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	for b in build/release/bench/*_bench; do $$b; done

deps:
	@tools/install-deps

clean:
	rm -rf build
